/*
 * Turns stored track and album rows into a small static HTML site: an index page listing the
 * albums and one page per album. LibraryPages groups the TrackRows by album, sorts each group by
 * path and condenses it with Summarise, taking album-wide figures from a matching AlbumRow when
 * there is one. It then orders the summaries by name, gives each a numbered page path, and renders
 * each album page before the index that links to them. Figures are looked up by name, and missing
 * or non-finite values leave their cells empty. Every page shares one stylesheet and one script
 * that sorts tables by each cell's data-v and filters rows by text.
 */
#include "core/store/library_page.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "core/state/text_util.h"

namespace zeva::store {

namespace {

// Linear search that returns the first figure with this name; later duplicates are ignored. The
// pointer is valid only while the vector is alive and unchanged.
const Value* Find(const std::vector<Figure>& figures, std::string_view name) {
    for (const Figure& f : figures)
        if (f.name == name) return &f.value;
    return nullptr;
}

// Integers are widened to double. NaN, infinite values and any other alternative, such as a
// string, count as absent, so they never reach a sum, a maximum or a sort key.
std::optional<double> Real(const std::vector<Figure>& figures, std::string_view name) {
    const Value* v = Find(figures, name);
    if (!v) return std::nullopt;
    if (const auto* i = std::get_if<std::int64_t>(v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(v))
        return std::isfinite(*d) ? std::optional<double>(*d) : std::nullopt;
    return std::nullopt;
}

// Empty when the figure is missing or is not a string.
std::string TextOf(const std::vector<Figure>& figures, std::string_view name) {
    const Value* v = Find(figures, name);
    const auto* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : std::string();
}

// A number with a fixed count of decimals, always with a point.
std::string Fixed(double v, int decimals) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}
// An absent value gives an empty string, so a missing figure leaves its cell or definition blank.
std::string Fixed(const std::optional<double>& v, int decimals) {
    return v ? Fixed(*v, decimals) : std::string();
}

// Rounds to whole seconds. Under an hour the result is m:ss, from an hour up h:mm:ss: 65 gives
// "1:05", and 3725.4 gives "1:02:05".
std::string Duration(double seconds) {
    const long s = std::lround(seconds);
    const std::string ss = std::to_string(s % 60);
    if (s >= 3600) {
        const std::string mm = std::to_string(s / 60 % 60);
        return std::to_string(s / 3600) + ":" + (mm.size() < 2 ? "0" : "") + mm + ":" +
               (ss.size() < 2 ? "0" : "") + ss;
    }
    return std::to_string(s / 60) + ":" + (ss.size() < 2 ? "0" : "") + ss;
}

// Only '/' counts as a separator; a path without one is returned unchanged.
std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A cell: its text, and the value it sorts by (a number, or the text itself).
std::string Cell(const std::string& label, const std::string& text, const std::optional<double>& sortValue,
                 const std::string& cls = "") {
    // The label is escaped here but text is inserted as given, so callers must pass ready HTML.
    // data-label lets the narrow-screen CSS label each cell. data-v carries the sort value with
    // four decimals; a cell without it sorts by its lower-cased text.
    std::string td = "<td data-label=\"" + HtmlEscape(label) + "\"";
    if (!cls.empty()) td += " class=\"" + cls + "\"";
    if (sortValue) td += " data-v=\"" + Fixed(*sortValue, 4) + "\"";
    return td + ">" + text + "</td>";
}

// Light and dark palettes come through CSS variables. Under 700 px, tables with the class cards
// turn each row into a block whose cells are labelled from data-label.
const char* kStyle =
    R"(:root{color-scheme:light dark;--bg:#fbfbfa;--fg:#1d1d1f;--muted:#5f6368;--line:#d9d9de;
--head:#eef0f3;--link:#0b57d0;--warn:#b3261e;--good:#1e7b34;--sx:#c62828;--dx:#2e7d32}
@media (prefers-color-scheme:dark){:root{--bg:#121316;--fg:#e6e6e9;--muted:#a3a7ad;--line:#34363b;
--head:#1e2025;--link:#8ab4f8;--warn:#f2b8b5;--good:#8fd19e;--sx:#ef6f6c;--dx:#6fcf7f}}
*{box-sizing:border-box}
body{margin:0;background:var(--bg);color:var(--fg);font:15px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif}
header,main{max-width:1200px;margin:0 auto;padding:12px 16px}
h1{font-size:1.45rem;margin:.4rem 0}h2{font-size:1.1rem;margin:1.4rem 0 .4rem}
a{color:var(--link)}.muted{color:var(--muted)}.warn{color:var(--warn);font-weight:600}
.tools{display:flex;flex-wrap:wrap;gap:8px;align-items:center;margin:8px 0}
input,select,button{font:inherit;color:inherit;background:var(--bg);border:1px solid var(--line);border-radius:6px;padding:6px 8px}
input[type=search]{flex:1 1 240px}
.summary{display:flex;flex-wrap:wrap;gap:8px 20px;margin:6px 0;padding:0;list-style:none}
.summary b{font-variant-numeric:tabular-nums}
table{border-collapse:collapse;width:100%;font-variant-numeric:tabular-nums}
th,td{padding:6px 8px;border-bottom:1px solid var(--line);text-align:right;white-space:nowrap}
th:first-child,td:first-child{text-align:left;white-space:normal;overflow-wrap:anywhere}
thead th{background:var(--head);position:sticky;top:0;cursor:pointer;user-select:none}
thead th[aria-sort=ascending]::after{content:" \25B2"}thead th[aria-sort=descending]::after{content:" \25BC"}
tbody tr:hover{background:var(--head)}
.track{border:1px solid var(--line);border-radius:8px;padding:10px 12px;margin:12px 0}
.track h3{margin:0 0 6px;font-size:1rem;overflow-wrap:anywhere}
.figs{display:grid;grid-template-columns:repeat(auto-fill,minmax(200px,1fr));gap:2px 16px;margin:0}
.figs div{display:flex;justify-content:space-between;gap:8px;border-bottom:1px dotted var(--line)}
.figs .k{color:var(--muted)}.figs span{font-variant-numeric:tabular-nums}
svg.dist{width:100%;max-width:460px;height:auto;margin-top:8px}
svg.dist text{fill:currentColor;font-size:11px}
.sx{fill:var(--sx)}.dx{fill:var(--dx)}
@media (max-width:700px){
 header,main{padding:8px 10px}
 table.cards thead{display:none}
 table.cards tr{display:block;border:1px solid var(--line);border-radius:8px;margin:8px 0;padding:4px 8px}
 table.cards td{display:flex;justify-content:space-between;gap:12px;border:0;padding:3px 0;text-align:right}
 table.cards td::before{content:attr(data-label);color:var(--muted);text-align:left}
 table.cards td:first-child{font-weight:600;display:block;text-align:left}
 table.cards td:first-child::before{content:none}
}
)";

// Sorts by a column (a header's click, or the chooser) and filters by a text; numbers sort as numbers.
const char* kScript = R"(
(function(){
var table=document.querySelector('table.sortable');if(!table)return;
var body=table.tBodies[0],heads=table.tHead.rows[0].cells,rows=Array.prototype.slice.call(body.rows);
var filter=document.getElementById('filter'),count=document.getElementById('count'),chooser=document.getElementById('sort');
function key(row,c){var cell=row.cells[c];var v=cell.getAttribute('data-v');return v===null?cell.textContent.toLowerCase():parseFloat(v);}
function sortBy(c,dir){
 rows.sort(function(a,b){var x=key(a,c),y=key(b,c);
  if(typeof x!==typeof y){return typeof x==='number'?-1:1;}
  return (x<y?-1:x>y?1:0)*dir;});
 rows.forEach(function(r){body.appendChild(r);});
 for(var i=0;i<heads.length;i++)heads[i].removeAttribute('aria-sort');
 heads[c].setAttribute('aria-sort',dir>0?'ascending':'descending');
 if(chooser)chooser.value=c+':'+dir;}
for(var i=0;i<heads.length;i++)(function(c){heads[c].addEventListener('click',function(){
 sortBy(c,heads[c].getAttribute('aria-sort')==='ascending'?-1:1);});})(i);
if(chooser)chooser.addEventListener('change',function(){var p=chooser.value.split(':');sortBy(+p[0],+p[1]);});
function apply(){var q=filter.value.toLowerCase().trim(),n=0;
 rows.forEach(function(r){var show=!q||r.textContent.toLowerCase().indexOf(q)>=0;r.hidden=!show;if(show)n++;});
 count.textContent=n+' of '+rows.length;}
if(filter){filter.addEventListener('input',apply);apply();}
})();
)";

// Opens the document up to <body>; callers append the content and close body and html themselves.
std::string Head(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"color-scheme\" content=\"light dark\">\n<title>" +
           HtmlEscape(title) + "</title>\n<style>\n" + kStyle + "</style>\n</head>\n<body>\n";
}

// album is the grouping key taken from the rows and name is the display name. page is the relative
// path, set by LibraryPages before any page is rendered. tracks point into the caller's vector,
// which must outlive the summary.
struct AlbumFigures {
    std::string album, name, page;
    std::vector<const TrackRow*> tracks;
    int refused = 0;
    double seconds = 0;
    std::optional<double> lufs, dr, worstTruePeak, peak, lowestDr;
    std::int64_t clipRuns = 0, longestClip = 0;
    std::set<std::int64_t> rates;
};

// Keeps the larger value: an absent v leaves into unchanged, and an absent into takes v.
void MaxInto(std::optional<double>& into, const std::optional<double>& v) {
    if (v && (!into || *v > *into)) into = v;
}

// rows must not be empty. The name comes from the first row's albumName and falls back to the last
// path part of the album key.
AlbumFigures Summarise(const std::string& album, std::vector<const TrackRow*> rows,
                       const AlbumRow* albumRow) {
    AlbumFigures a;
    a.album = album;
    a.name = rows.front()->albumName.empty() ? FileName(album) : rows.front()->albumName;
    a.tracks = std::move(rows);
    double drSum = 0;
    int drCount = 0;
    for (const TrackRow* t : a.tracks) {
        // A refused track counts only in refused and in the track total. It adds nothing to
        // length, rates, peaks, DR or clips.
        if (!t->error.empty()) {
            ++a.refused;
            continue;
        }
        const auto frames = Real(t->figures, "frames"), rate = Real(t->figures, "rate");
        // Length sums frames / rate, skipping tracks missing either figure or with a rate of zero:
        // 441000 frames at 44100 Hz add 10 s.
        if (frames && rate && *rate > 0) a.seconds += *frames / *rate;
        if (rate) a.rates.insert(static_cast<std::int64_t>(*rate));
        MaxInto(a.worstTruePeak, Real(t->figures, "true_peak_dbtp"));
        MaxInto(a.peak, Real(t->figures, "peak_max"));
        if (const auto dr = Real(t->figures, "dr")) {
            drSum += *dr;
            ++drCount;
        }
        // lowestDr tracks the smallest rounded DR, while dr sums the unrounded values for the mean
        // below.
        if (const auto r = Real(t->figures, "dr_rounded"); r && (!a.lowestDr || *r < *a.lowestDr))
            a.lowestDr = r;
        // Clip runs add up over both channels and all tracks, while longestClip keeps the single
        // longest run on either side. A missing figure counts as 0.
        for (const char* side : {"_sx", "_dx"}) {
            a.clipRuns +=
                static_cast<std::int64_t>(Real(t->figures, std::string("clip_runs") + side).value_or(0));
            a.longestClip = std::max(
                a.longestClip,
                static_cast<std::int64_t>(Real(t->figures, std::string("clip_longest") + side).value_or(0)));
        }
    }
    // Album loudness and album DR come only from the AlbumRow. When no album DR is stored, the
    // mean of the tracks' unrounded DR is used instead: 10.2 and 11.8 give 11.0.
    if (albumRow) {
        a.lufs = Real(albumRow->figures, "album_lufs");
        a.dr = Real(albumRow->figures, "album_dr");
    }
    if (!a.dr && drCount > 0) a.dr = drSum / drCount;
    return a;
}

// Keeps ASCII letters and digits in lower case and turns any run of other bytes, UTF-8 included,
// into one hyphen, with none left at either end. It stops once 40 characters are reached. "Dark
// Side: Live!" gives "dark-side-live", and a name with no ASCII letters or digits gives "album".
std::string Slug(const std::string& name) {
    std::string s;
    for (unsigned char c : name) {
        if (std::isalnum(c) && c < 0x80) {
            s += static_cast<char>(std::tolower(c));
        } else if (!s.empty() && s.back() != '-') {
            s += '-';
        }
        if (s.size() >= 40) break;
    }
    while (!s.empty() && s.back() == '-') s.pop_back();
    return s.empty() ? "album" : s;
}

// The set keeps the rates in ascending order and drops duplicates: "44100, 48000".
std::string RatesText(const std::set<std::int64_t>& rates) {
    std::string s;
    for (std::int64_t r : rates) s += (s.empty() ? "" : ", ") + std::to_string(r);
    return s;
}

// The chooser offers every column in both directions as "column:direction", the same form the
// script writes back after a header click. The loop's 10 must match the ten entries of kColumns.
std::string LibraryPage(const std::vector<AlbumFigures>& albums, const std::string& title,
                        std::size_t trackCount) {
    static const char* kColumns[] = {"Album",     "Tracks",     "Length",    "Album LUFS",   "Album DR",
                                     "Lowest DR", "Worst dBTP", "Clip runs", "Longest clip", "Rates (Hz)"};
    std::string h = Head(title);
    h += "<header>\n<h1>" + HtmlEscape(title) + "</h1>\n<ul class=\"summary\"><li><b>" +
         std::to_string(albums.size()) + "</b> albums</li><li><b>" + std::to_string(trackCount) +
         "</b> tracks</li></ul>\n</header>\n<main>\n<div class=\"tools\">"
         "<input type=\"search\" id=\"filter\" placeholder=\"Filter by name\" aria-label=\"Filter albums by "
         "name\">"
         "<label>Sort <select id=\"sort\" aria-label=\"Sort albums\">";
    for (int c = 0; c < 10; ++c)
        for (int dir : {1, -1})
            h += "<option value=\"" + std::to_string(c) + ":" + std::to_string(dir) + "\">" + kColumns[c] +
                 (dir > 0 ? " \u2191" : " \u2193") + "</option>";
    h += "</select></label><span id=\"count\" class=\"muted\"></span></div>\n"
         "<table class=\"sortable cards\">\n<thead><tr>";
    for (const char* c : kColumns) h += std::string("<th scope=\"col\">") + c + "</th>";
    h += "</tr></thead>\n<tbody>\n";
    for (const AlbumFigures& a : albums) {
        std::string name = "<a href=\"" + HtmlEscape(a.page) + "\">" + HtmlEscape(a.name) + "</a>";
        // The refused count is shown beside the album's link.
        if (a.refused > 0) name += " <span class=\"warn\">" + std::to_string(a.refused) + " refused</span>";
        h += "<tr>" + Cell(kColumns[0], name, std::nullopt);
        h += Cell(kColumns[1], std::to_string(a.tracks.size()), static_cast<double>(a.tracks.size()));
        h += Cell(kColumns[2], Duration(a.seconds), a.seconds);
        h += Cell(kColumns[3], Fixed(a.lufs, 1), a.lufs);
        h += Cell(kColumns[4], Fixed(a.dr, 1), a.dr);
        h += Cell(kColumns[5], Fixed(a.lowestDr, 0), a.lowestDr);
        // Cells are marked warn for a true peak above 0 dBTP, for any clip run, and for more than
        // one sample rate.
        h += Cell(kColumns[6], Fixed(a.worstTruePeak, 2), a.worstTruePeak,
                  a.worstTruePeak && *a.worstTruePeak > 0 ? "warn" : "");
        h += Cell(kColumns[7], std::to_string(a.clipRuns), static_cast<double>(a.clipRuns),
                  a.clipRuns ? "warn" : "");
        h += Cell(kColumns[8], std::to_string(a.longestClip), static_cast<double>(a.longestClip));
        // Rates sort by the album's lowest rate, or by 0 when there is none.
        h += Cell(kColumns[9], RatesText(a.rates),
                  a.rates.empty() ? 0.0 : static_cast<double>(*a.rates.begin()),
                  a.rates.size() > 1 ? "warn" : "");
        h += "</tr>\n";
    }
    // The script comes after the table, so the elements it looks up already exist when it runs.
    // Cells with data-v sort as numbers, ahead of text cells in either direction.
    h += "</tbody>\n</table>\n</main>\n<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
    return h;
}

// An empty value drops the whole row. The label is inserted unescaped and must already be HTML, as
// "&gt;70%" is.
std::string Definition(const std::string& label, const std::string& value) {
    return value.empty() ? "" : "<div><span class=\"k\">" + label + "</span><span>" + value + "</span></div>";
}

// A refused track shows only its name and the error. The Format line always appears because of its
// fixed words, even when every figure is missing.
std::string TrackSection(const TrackRow& t) {
    const std::vector<Figure>& f = t.figures;
    std::string h = "<section class=\"track\">\n<h3>" + HtmlEscape(FileName(t.file.path)) + "</h3>\n";
    if (!t.error.empty())
        return h + "<p class=\"warn\">Refused: " + HtmlEscape(t.error) + "</p>\n</section>\n";
    // Left and right values joined: both absent give "", only the right gives " / y" with an empty
    // left, and only the left gives x alone.
    auto pair = [&](const char* a, const char* b, int decimals) {
        const auto x = Real(f, a), y = Real(f, b);
        if (!x && !y) return std::string();
        return Fixed(x, decimals) + (y ? " / " + Fixed(y, decimals) : "");
    };
    const auto frames = Real(f, "frames"), rate = Real(f, "rate");
    h += "<div class=\"figs\">";
    h += Definition("Format", Fixed(Real(f, "channels"), 0) + " ch, " + Fixed(Real(f, "bits"), 0) + " bit, " +
                                  Fixed(rate, 0) + " Hz");
    if (frames && rate && *rate > 0) h += Definition("Length", Duration(*frames / *rate));
    h += Definition("Peak", Fixed(Real(f, "peak_max"), 0));
    h += Definition("Crest L/R", pair("crest_sx", "crest_dx", 2));
    h += Definition("RMS V L/R", pair("rms_volts_sx", "rms_volts_dx", 2));
    h += Definition("Slew V/\u00b5s", Fixed(Real(f, "slew_rate_v_us"), 2));
    h += Definition("&gt;70% ms L/R", pair("above_70_ms_sx", "above_70_ms_dx", 1));
    h += Definition("At peak L/R", pair("at_peak_sx", "at_peak_dx", 0));
    h += Definition("LUFS", Fixed(Real(f, "lufs"), 1));
    h += Definition("LU", Fixed(Real(f, "lu"), 1));
    h += Definition("Sample peak dBFS", Fixed(Real(f, "sample_peak_dbfs"), 2));
    h += Definition("True peak dBTP", Fixed(Real(f, "true_peak_dbtp"), 2));
    // The rounded DR comes first, with the unrounded value in brackets when present: "12 (11.73)".
    h += Definition(
        "DR", Fixed(Real(f, "dr_rounded"), 0) + (Real(f, "dr") ? " (" + Fixed(Real(f, "dr"), 2) + ")" : ""));
    h += Definition("Clip runs L/R", pair("clip_runs_sx", "clip_runs_dx", 0));
    h += Definition("Longest clip L/R", pair("clip_longest_sx", "clip_longest_dx", 0));
    h += "</div>\n";
    const std::vector<double> sx = NumberList(TextOf(f, "counts_sx")),
                              dx = NumberList(TextOf(f, "counts_dx"));
    const std::vector<double> limits = NumberList(TextOf(f, "limits"));
    // The chart appears only with exactly eight left-channel counts. Right counts are used only
    // when there are eight of them too; otherwise the chart is drawn as mono.
    if (sx.size() == 8) h += DistributionSvg(sx, dx.size() == 8 ? dx : std::vector<double>(), limits);
    return h + "</section>\n";
}

// The album's tracks side by side, sortable as the library's albums are.
std::string TrackTable(const AlbumFigures& a) {
    static const char* kColumns[] = {"Track", "Length", "Peak", "Crest", "LUFS", "DR", "dBTP", "Clip runs"};
    std::string h = "<table class=\"sortable cards\">\n<thead><tr>";
    for (const char* c : kColumns) h += std::string("<th scope=\"col\">") + c + "</th>";
    h += "</tr></thead>\n<tbody>\n";
    for (const TrackRow* t : a.tracks) {
        const std::vector<Figure>& f = t->figures;
        h += "<tr>" + Cell(kColumns[0], HtmlEscape(FileName(t->file.path)), std::nullopt);
        if (!t->error.empty()) {
            // The error fills the seven figure columns after the name.
            h += "<td colspan=\"7\" class=\"warn\">" + HtmlEscape(t->error) + "</td></tr>\n";
            continue;
        }
        const auto frames = Real(f, "frames"), rate = Real(f, "rate");
        const std::optional<double> seconds =
            frames && rate && *rate > 0 ? std::optional<double>(*frames / *rate) : std::nullopt;
        const auto clips = Real(f, "clip_runs_sx"), clipsDx = Real(f, "clip_runs_dx");
        // The clip total covers both sides and is present only when the left figure is; a missing
        // right figure counts as 0.
        const std::optional<double> clipRuns =
            clips ? std::optional<double>(*clips + clipsDx.value_or(0)) : std::nullopt;
        const auto truePeak = Real(f, "true_peak_dbtp");
        h += Cell(kColumns[1], seconds ? Duration(*seconds) : "", seconds);
        h += Cell(kColumns[2], Fixed(Real(f, "peak_max"), 0), Real(f, "peak_max"));
        h += Cell(kColumns[3], Fixed(Real(f, "crest_max"), 2), Real(f, "crest_max"));
        h += Cell(kColumns[4], Fixed(Real(f, "lufs"), 1), Real(f, "lufs"));
        // DR shows the rounded figure but sorts by the unrounded one, so tracks with the same
        // rounded DR still order by their exact value.
        h += Cell(kColumns[5], Fixed(Real(f, "dr_rounded"), 0), Real(f, "dr"));
        h += Cell(kColumns[6], Fixed(truePeak, 2), truePeak, truePeak && *truePeak > 0 ? "warn" : "");
        h += Cell(kColumns[7], Fixed(clipRuns, 0), clipRuns, clipRuns && *clipRuns > 0 ? "warn" : "");
        h += "</tr>\n";
    }
    return h + "</tbody>\n</table>\n";
}

std::string AlbumPage(const AlbumFigures& a, const std::string& libraryTitle) {
    std::string h = Head(a.name);
    // Album pages sit under albums/, so the link back to the index goes up one folder.
    h += "<header>\n<p><a href=\"../index.html\">\u2190 " + HtmlEscape(libraryTitle) + "</a></p>\n<h1>" +
         HtmlEscape(a.name) + "</h1>\n<ul class=\"summary\">";
    // Skips a summary item whose value is empty, as album loudness, DR and true peak are when
    // absent.
    auto item = [&](const std::string& label, const std::string& value) {
        if (!value.empty()) h += "<li>" + label + " <b>" + value + "</b></li>";
    };
    item("Tracks", std::to_string(a.tracks.size()));
    item("Length", Duration(a.seconds));
    item("Album loudness", a.lufs ? Fixed(a.lufs, 1) + " LUFS" : "");
    item("Album DR", Fixed(a.dr, 1));
    item("Worst true peak", a.worstTruePeak ? Fixed(a.worstTruePeak, 2) + " dBTP" : "");
    item("Clip runs", std::to_string(a.clipRuns));
    item("Rates", RatesText(a.rates) + " Hz");
    h += "</ul>\n<p class=\"muted\">" + HtmlEscape(a.album) + "</p>\n</header>\n<main>\n";
    h += TrackTable(a);
    h += "<h2>Each track</h2>\n";
    for (const TrackRow* t : a.tracks) h += TrackSection(*t);
    return h + "</main>\n<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
}

}  // namespace

// Parses "[a,b,c]" with no spaces. Missing brackets, or anything other than numbers separated by
// single commas, yield an empty list, never a partial one. "[1,2.5,3]" gives {1, 2.5, 3}, "[1, 2]"
// and "[]" give an empty list, and "[1,]" gives {1}.
std::vector<double> NumberList(std::string_view text) {
    std::vector<double> out;
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') return out;
    const char* p = text.data() + 1;
    const char* end = text.data() + text.size() - 1;
    while (p < end) {
        double v = 0;
        const auto r = std::from_chars(p, end, v);
        if (r.ec != std::errc()) return {};
        out.push_back(v);
        p = r.ptr;
        if (p < end && *p != ',') return {};
        if (p < end) ++p;
    }
    return out;
}

// Bars scale to the largest count over both channels, with a minimum width of 0.5 so that an empty
// band stays visible. The percentages are shares of the left channel's total only. Right counts
// are used only when there are as many as left ones.
std::string DistributionSvg(const std::vector<double>& countsSx, const std::vector<double>& countsDx,
                            const std::vector<double>& limits) {
    const int bands = static_cast<int>(countsSx.size());
    const bool stereo = countsDx.size() == countsSx.size();
    double total = 0, largest = 0;
    for (int k = 0; k < bands; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        total += countsSx[i];
        largest = std::max({largest, countsSx[i], stereo ? countsDx[i] : 0.0});
    }
    // No bands, no left-channel samples or no positive count give "" rather than a chart divided
    // by zero.
    if (bands == 0 || total <= 0 || largest <= 0) return "";
    // The longest bar is the most crowded band; the share of the samples is written beside it.
    const int rowH = 20, left = 78, width = 300, barW = width - left - 44;
    std::string s =
        "<svg class=\"dist\" viewBox=\"0 0 " + std::to_string(width) + " " +
        std::to_string(bands * rowH + 4) +
        "\" role=\"img\" aria-label=\"How the samples spread between the limits: left channel red, right "
        "green\">";
    for (int k = 0; k < bands; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        std::string label = "band " + std::to_string(k + 1);
        // Limits label the bands only when there is one limit per band; otherwise each band is
        // "band N". A limit of 32 at the third band reads "≤ peak/32", and 0.5 at the seventh
        // reads "≤ 0.500 peak".
        if (limits.size() == static_cast<std::size_t>(bands)) {
            // The first five limits divide the peak, the others multiply it.
            label = k < 5            ? "\u2264 peak/" + Fixed(limits[i], 0)
                    : limits[i] == 1 ? "\u2264 peak"
                                     : "\u2264 " + Fixed(limits[i], 3) + " peak";
        }
        // Each band takes a 20-unit row, which is why the viewBox height is bands × 20 + 4.
        const int y = 2 + k * rowH;
        s += "<text x=\"0\" y=\"" + std::to_string(y + 13) + "\">" + HtmlEscape(label) + "</text>";
        // In stereo each bar is 7 units high, the left at y + 2 and the right at y + 10; mono uses
        // one 14-unit bar.
        auto bar = [&](double count, int dy, const char* cls) {
            s += "<rect class=\"" + std::string(cls) + "\" x=\"" + std::to_string(left) + "\" y=\"" +
                 std::to_string(y + dy) + "\" width=\"" + Fixed(std::max(0.5, count / largest * barW), 1) +
                 "\" height=\"" + (stereo ? "7" : "14") + "\"/>";
        };
        bar(countsSx[i], 2, "sx");
        if (stereo) bar(countsDx[i], 10, "dx");
        s += "<text x=\"" + std::to_string(width) + "\" y=\"" + std::to_string(y + 13) +
             "\" text-anchor=\"end\">" + Fixed(countsSx[i] / total * 100, 1) + "%</text>";
    }
    return s + "</svg>\n";
}

// pages[0] is reserved for the index and filled last, because the index links to each album's page
// path, and those paths are set only in the loop.
std::vector<PageFile> LibraryPages(const std::vector<TrackRow>& tracks, const std::vector<AlbumRow>& albums,
                                   const std::string& title) {
    std::map<std::string, std::vector<const TrackRow*>> byAlbum;
    // std::map keeps the albums ordered by key. The pointers point into tracks, which must outlive
    // the rendering.
    for (const TrackRow& t : tracks) byAlbum[t.album].push_back(&t);
    std::map<std::string, const AlbumRow*> albumRows;
    // When two rows share an album key, the later one wins.
    for (const AlbumRow& a : albums) albumRows[a.album] = &a;
    std::vector<AlbumFigures> summaries;
    for (auto& [album, rows] : byAlbum) {
        std::sort(rows.begin(), rows.end(),
                  [](const TrackRow* a, const TrackRow* b) { return a->file.path < b->file.path; });
        const auto it = albumRows.find(album);
        summaries.push_back(Summarise(album, rows, it == albumRows.end() ? nullptr : it->second));
    }
    // Albums are ordered by display name and, on a tie, by key, so the same rows always get the
    // same numbers.
    std::sort(summaries.begin(), summaries.end(), [](const AlbumFigures& a, const AlbumFigures& b) {
        return a.name != b.name ? a.name < b.name : a.album < b.album;
    });
    std::vector<PageFile> pages(1);
    for (std::size_t k = 0; k < summaries.size(); ++k) {
        std::string number = std::to_string(k + 1);
        // Numbers are zero-padded to four digits, so album 7 becomes "0007-" plus its slug; from
        // 10000 on the number just grows. The number keeps the paths of albums with equal slugs
        // distinct.
        number.insert(0, number.size() < 4 ? 4 - number.size() : 0, '0');
        summaries[k].page = "albums/" + number + "-" + Slug(summaries[k].name) + ".html";
        pages.push_back({summaries[k].page, AlbumPage(summaries[k], title)});
    }
    pages[0] = {"index.html", LibraryPage(summaries, title, tracks.size())};
    return pages;
}

}  // namespace zeva::store
