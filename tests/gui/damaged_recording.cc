// Writes two recordings of one subject into a folder for the real-window test: good.tsd at 09:00
// and damaged.tsd at 10:00, which has a packet of size 0 in the middle. Both load; a merge of them
// fails halfway, at that packet.
#include <cstdio>
#include <string>

#include "samples/recording_builder.h"

namespace {

void Write(const std::string& path, int hour, bool damaged) {
  const KorTimeStamp start = MakeTimeStamp(2012, 6, 20, hour, 0, 0);
  RecordingBuilder builder;
  builder.Subject("SUBJ-001").StartTime(start).Channel({.name = "EEG", .index = 0x8000});
  builder.Start(1000, start);
  for (int packet = 0; packet < 100; ++packet) {
    builder.Data(0, 32, static_cast<uint16_t>(packet));
    if (damaged && packet == 50) builder.Bytes({0x00, 0x80, 0x00, 0x00});
  }
  builder.Summary({.tick = 61000, .stopTime = MakeTimeStamp(2012, 6, 20, hour, 1, 0)});
  builder.WriteFile(path);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gui_damaged_recording FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  Write(folder + "/good.tsd", 9, false);
  Write(folder + "/damaged.tsd", 10, true);
  return 0;
}
