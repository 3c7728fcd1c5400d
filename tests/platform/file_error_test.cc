#include "platform/file_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using platform::FileError;
using Operation = FileError::Operation;

TEST(FileError, DescribesTheErrorAndNamesTheFile) {
  const std::string path = "/data/rec1.tsd";
  struct Case {
    int error;
    Operation operation;
    std::string text;
  } cases[] = {
      {ENOENT, Operation::kOpen, "/data/rec1.tsd was not found."},
      {EACCES, Operation::kOpen, "Access to /data/rec1.tsd was denied."},
      {EPERM, Operation::kCreate, "Access to /data/rec1.tsd was denied."},
      {EIO, Operation::kRead,
       "An error occurred while reading /data/rec1.tsd: Input/output error."},
      {ENOSPC, Operation::kWrite,
       "An error occurred while writing /data/rec1.tsd: No space left on device."},
      {EINVAL, Operation::kSeek,
       "An error occurred while seeking in /data/rec1.tsd: Invalid argument."},
  };
  for (const Case& c : cases) {
    FileError error = FileError::FromErrno(c.error, c.operation, path);
    EXPECT_EQ(error.Text(), c.text);
    EXPECT_STREQ(error.what(), c.text.c_str());
    EXPECT_EQ(error.SystemError(), c.error);
  }
}

TEST(FileError, TextIsCutAt511Characters) {
  std::string path = "/" + std::string(600, 'p');
  FileError error = FileError::FromErrno(ENOENT, Operation::kOpen, path);
  EXPECT_EQ(error.Text().size(), 511u);
  EXPECT_EQ(error.Text(), path.substr(0, 511));
  EXPECT_EQ(FileError(EIO, "short").Text(), "short");
}

}  // namespace
