#pragma once
// zeva-cli: the same analysis as the window, without one, over files, album folders and whole
// libraries; a table, CSV and JSON Lines, report.txt, figures and spectra.

#include "cli/analysis.h"
#include "cli/columns.h"
#include "cli/options.h"
#include "cli/outputs.h"
#include "cli/run.h"
#include "cli/traversal.h"
