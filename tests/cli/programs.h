#pragma once

#include <string>
#include <vector>

#include "support/run_process.h"

// The programs under test, as built.
test_support::ProcessResult RunCli(const std::vector<std::string>& arguments);
test_support::ProcessResult RunSamples(const std::vector<std::string>& arguments);

// kormerge-cli as a user whom file modes bind: root runs it as "nobody" through setpriv, which
// drops the real and saved ids and the groups too, so that nothing of root's is left to it.
test_support::ProcessResult RunCliUnprivileged(const std::vector<std::string>& arguments);
// Why RunCliUnprivileged cannot show a file mode at work here, or empty when it can: root
// without setpriv, or a `readable` file that "nobody" cannot reach (a private TMPDIR).
std::string WhyModesCannotBeTested(const std::string& readable);
