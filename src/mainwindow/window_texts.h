#pragma once

#include <QString>

struct OutputVerdict;

// What the status line says before a merge: the output's problem, or that a second recording
// is needed. Empty when nothing stands in the way.
QString OutputProblemText(const OutputVerdict& verdict);
QString TooFewRecordingsText();
