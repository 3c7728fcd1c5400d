#pragma once

#include <QFile>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "samples/recording_builder.h"

// A small valid recording started at `hour`:`minute` on 2012-06-20, with the given channels,
// one segment and a few packets of data for each channel.
inline QString WriteRecording(const QTemporaryDir& dir, const QString& name, int hour, int minute,
                              const std::vector<RecordingBuilder::ChannelFields>& channels,
                              const std::string& subject = "SUBJ-001", uint32_t release = 0) {
  const KorTimeStamp start = MakeTimeStamp(2012, 6, 20, hour, minute, 0);
  RecordingBuilder builder;
  if (release != 0) builder.Release(release);
  builder.Subject(subject).StartTime(start);
  for (const auto& channel : channels) builder.Channel(channel);
  builder.Start(1000, start);
  for (int packet = 0; packet < 3; ++packet) {
    for (const auto& channel : channels)
      builder.Data(channel.index & 0x7FFFu, 32, static_cast<uint16_t>(packet * 32));
    builder.TickStamped(2000 + 1000 * packet);
  }
  builder.Summary({.tick = 5000,
                   .stopTime = MakeTimeStamp(2012, 6, 20, hour, minute + 1, 0),
                   .epochCount = 2,
                   .eventCount = 3});
  const QString path = dir.filePath(name);
  builder.WriteFile(QFile::encodeName(path).toStdString());
  return path;
}

inline std::vector<RecordingBuilder::ChannelFields> TwoChannels() {
  return {{.name = "EEG", .unit = "uV", .sampleInterval = 4, .index = 0x8000},
          {.name = "EMG", .unit = "mV", .sampleInterval = 8, .index = 0x8001}};
}

inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteText(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

// The paths as the file system's bytes, as the window keeps them.
inline std::vector<std::string> Paths(const QStringList& paths) {
  std::vector<std::string> list;
  for (const QString& path : paths) list.push_back(QFile::encodeName(path).toStdString());
  return list;
}

inline QStringList ItemTexts(const QListWidget& list) {
  QStringList texts;
  for (int row = 0; row < list.count(); ++row) texts << list.item(row)->text();
  return texts;
}

// A text with its spaces and line breaks taken out: a wrapped text reads the same as the
// text it wraps.
inline QString WithoutSpaces(QString text) {
  text.remove(QLatin1Char(' '));
  text.remove(QLatin1Char('\n'));
  return text;
}

// The channels that the channel list says are merged: the rows that name a channel and nothing
// else (a channel left out reads "NAME — not merged: why").
inline QStringList MergedChannels(const QListWidget& list) {
  QStringList names;
  for (int row = 0; row < list.count(); ++row) {
    if (!list.item(row)->text().contains(QStringLiteral(" — not merged")))
      names << list.item(row)->text();
  }
  return names;
}
