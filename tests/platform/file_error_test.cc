/*
 * Checks the sentences FileError builds from an errno value, an operation and a path. Each
 * sentence names the file, keeps the system error number, and gives the same text through Text()
 * and what(). Overly long and empty names get sentences of their own.
 */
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
  // Not-found and denied errors get fixed sentences, with EPERM reading like EACCES; other errors
  // name the operation and add the system's text, as EIO while reading ends in ": Input/output
  // error."
  for (const Case& c : cases) {
    FileError error = FileError::FromErrno(c.error, c.operation, path);
    EXPECT_EQ(error.Text(), c.text);
    EXPECT_STREQ(error.what(), c.text.c_str());
    EXPECT_EQ(error.SystemError(), c.error);
  }
}

// A path longer than the system allows must not crowd the reason out of the text.
TEST(FileError, LongPathKeepsTheWholeReason) {
  const std::string path = "/" + std::string(5000, 'p');
  EXPECT_EQ(FileError::FromErrno(ENAMETOOLONG, Operation::kOpen, path).Text(),
            "The name " + path + " is too long.");
  EXPECT_EQ(FileError::FromErrno(EIO, Operation::kRead, path).Text(),
            "An error occurred while reading " + path + ": Input/output error.");
}

// An empty name (an argument given as "") must still read as a sentence about a file.
TEST(FileError, EmptyNameIsSaidAsSuch) {
  // The empty-name sentence takes the place of the error's own sentence for each error tried here,
  // so the error does not show in the text.
  for (const int error : {ENOENT, EACCES, EIO}) {
    EXPECT_EQ(FileError::FromErrno(error, Operation::kOpen, "").Text(), "A file's name is empty.");
  }
}

}  // namespace
