/*
 * Declares the compare subcommand on the CLI11 app and binds its two paths and its options to the
 * fields of o, which parsing then fills.
 */
#include "cli/compare_options.h"

#include <CLI/CLI.hpp>

namespace zeva::cli {

void AddCompareCommand(CLI::App& app, CompareOptions& o) {
    CLI::App* c = app.add_subcommand(
        "compare",
        "Compare two releases: two tracks, or two album folders (tracks paired by the number in their names, "
        "else in order, else by duration). The offset is where A's first sample stands in B (positive: B "
        "starts later); the gain and the null residual are B against A.");
    // With fallthrough, options that compare does not know are handed to the parent app, so
    // top-level options still work after "compare".
    c->fallthrough();
    c->footer(
        "Exit status:\n"
        "  0    every pair compared and every output written\n"
        "  1    a track missing on one side or refused, or an output not written\n"
        "  2    a usage error, or an output that cannot be opened\n"
        "  130  interrupted (Ctrl-C) between two pairs");
    // Exactly two paths are expected. RunCompare checks the count again.
    c->add_option("paths", o.paths, "Track or album folder A, then B")
        ->type_name("PATH")
        ->expected(2)
        ->required();
    c->add_option("--json", o.json,
                  "Write JSON Lines: one object per pair, then the album's (- for standard output)")
        ->type_name("FILE");
    c->add_option("--csv", o.csv, "Write one CSV row per pair (- for standard output)")->type_name("FILE");
    c->add_option("--html", o.html, "Write a page per pair with its pictures, and index.html, into DIR")
        ->type_name("DIR");
    // Each --pair takes only the word right after it. Several pairs need the option repeated, and
    // the following words stay paths.
    c->add_option("--pair", o.pairs, "Pair A's track I with B's track J (positions from 1, repeatable)")
        ->type_name("I:J")
        ->allow_extra_args(false);
}

}  // namespace zeva::cli
