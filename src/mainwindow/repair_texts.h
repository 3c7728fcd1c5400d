#pragma once

#include <QString>
#include <QStringList>
#include <string>

struct RepairPlan;
struct RepairResult;

// The texts of the window's offer to repair a recording cut short, composed from the repair's
// plan and result (repair/repair.h), in the words of `kormerge-cli repair`.

// Where the window writes the repaired copy of `path` unless asked otherwise: beside it, as
// `kormerge-cli check` proposes.
std::string RepairedCopyPath(const std::string& path);

// On the row of a file cut short, in place of the reader's reason.
QString CutShortRowText();
// On hover over that row, and in the details when it is selected: how the file ends, what the
// repair keeps, where it writes.
QString CutShortExplanation(const RepairPlan& plan, const std::string& output);
// The question before the repair, whose safe answer is No.
QString RepairQuestion(const std::string& path, const std::string& output, const RepairPlan& plan);
// While the repair runs.
QString RepairingStatusText(const std::string& path);
// After a repair that wrote `output`: what was kept and what was lost, one line each.
QStringList RepairedLines(const std::string& path, const std::string& output,
                          const RepairResult& result);
// After a repair that wrote nothing under `output`: why, and that the original is unchanged.
QString RepairFailedText(const std::string& path, const std::string& output,
                         const RepairResult& result);
