#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <string>

struct RepairPlan;
struct RepairResult;

// The texts of the window's offer to repair a recording cut short, composed from the repair's
// plan and result (repair/repair.h), in the words of `kormerge-cli repair`.

// Where the window writes the repaired copy of `path` unless asked otherwise: beside it, as
// `kormerge-cli check` proposes.
std::string RepairedCopyPath(const std::string& path);

// The row of a file cut short: its path in the middle, where a long one is shortened.
QString CutShortRowText(const std::string& path);
// The status line while chosen files did not load, `cutShort` (at least one) of them cut short.
QString CutShortStatusText(size_t failed, size_t cutShort);
// On hover over that row, and in the details when it is selected: how the file ends, what the
// repair keeps, where it writes.
QString CutShortExplanation(const RepairPlan& plan, const std::string& output);
// The question before the repair, whose safe answer is No.
QString RepairQuestion(const std::string& path, const std::string& output, const RepairPlan& plan);
// While the repair runs.
QString RepairingStatusText(const std::string& path);
QString StopRepairQuestion(const std::string& path);
// After a repair that wrote `output`: what was kept and what was lost, one line each.
QStringList RepairedLines(const std::string& path, const std::string& output,
                          const RepairResult& result);
// After a repair that wrote nothing under `output`: why, and that the original is unchanged.
QString RepairFailedText(const std::string& path, const std::string& output,
                         const RepairResult& result);
