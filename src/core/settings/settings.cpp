/*
 * Loads and saves the program's options in the Options and General sections of the profile file at
 * state.IniPath. LeggiOpzioni reads each value with a default, bounds the sizes, and derives the
 * CDex paths from DirCDex. SalvaOpzioni first updates cdex.ini when it exists, then writes the
 * options. SalvaLimiti writes the level limits. Each save replaces its file in one step. A save
 * returns an empty string on success, or the SaveFailure message.
 */
#include "core/settings/settings.h"

#include <cmath>
#include <limits>

#include "core/settings/profile_file.h"
#include "core/state/number_format.h"
#include "core/state/paths.h"
#include "core/state/text_util.h"

namespace zeva {

namespace {

constexpr const char* kOptions = "Options";
constexpr const char* kGeneral = "General";

// Values are read as text so decimals such as "0.707" survive. A present value with no leading
// number gives 0, not the fallback.
double ReadNumber(const std::string& ini, const char* key, const char* fallback) {
    return LeadingNumber(ReadProfileString(ini, kOptions, key, fallback)).value_or(0.0);
}

// Flags are -1 or 0 in the file; any other non-zero value is taken as true.
Flag ReadFlag(const std::string& ini, const char* key, Flag fallback) {
    // A value of "abc" reads as 0 and so as false.
    return ReadProfileInt(ini, kOptions, key, fallback) != 0 ? kTrue : kFalse;
}

std::int16_t ReadInt16(const std::string& ini, const char* key, std::int16_t fallback) {
    const std::int32_t v = ReadProfileInt(ini, kOptions, key, fallback);
    // A value outside the 16-bit range falls back whole: 40000 for FlagBanda gives 2.
    if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max())
        return fallback;
    return static_cast<std::int16_t>(v);
}

std::string FlagText(Flag f) {
    return f != 0 ? "-1" : "0";
}
std::string Plain(double v) {
    return PlainNumber(v, kIniSeparators);
}

}  // namespace

double RoundHalfEven(double value) {
    // Under the default rounding mode, halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4.
    return std::nearbyint(value);
}

void LeggiOpzioni(Settings& s, AnalysisState& state) {
    const std::string& ini = state.IniPath;
    s.Lrange0 = ReadNumber(ini, "Lrange0", "32");
    s.Lrange1 = ReadNumber(ini, "Lrange1", "16");
    s.Lrange2 = ReadNumber(ini, "Lrange2", "8");
    s.Lrange3 = ReadNumber(ini, "Lrange3", "4");
    s.Lrange4 = ReadNumber(ini, "Lrange4", "2");
    s.Lrange5 = ReadNumber(ini, "Lrange5", "0.707");
    s.Lrange6 = ReadNumber(ini, "Lrange6", "0.85");
    // Lrange7 is fixed at 1 and never read; SalvaLimiti writes "1" for it as well.
    s.Lrange7 = 1;

    s.FlagMostraBande = ReadFlag(ini, "FlagMostraBande", kFalse);
    s.FlagBanda = ReadInt16(ini, "FlagBanda", 2);
    // The key is spelled "campioniRMS" here and "CampioniRMS" in SalvaOpzioni, which match because
    // profile keys ignore case.
    s.CampioniRMS = ReadProfileInt(ini, kOptions, "campioniRMS", 11025);
    s.FlagSalvaBMP = ReadFlag(ini, "FlagSalvaBMP", kFalse);
    s.FlagLissa = ReadFlag(ini, "FlagLissa", kTrue);
    s.Flag_FaiTutto = ReadFlag(ini, "Flag_FaiTutto", kFalse);
    s.Flag_Musica = ReadFlag(ini, "Flag_Musica", kTrue);
    s.FlagSoloZEVA = ReadFlag(ini, "FlagSoloZEVA", kTrue);
    s.Flag250mS = ReadFlag(ini, "Flag250mS", kFalse);
    s.FlagSalvaLissa = ReadFlag(ini, "FlagSalvaLissa", kTrue);
    s.FlagContaSaturazioni = ReadFlag(ini, "FlagContaSaturazioni", kTrue);
    s.FlagDinamica = ReadFlag(ini, "FlagDinamica", kFalse);
    s.FlagFaiZEVA = ReadFlag(ini, "FlagFaiZEVA", kTrue);
    s.Fpa_ric = ReadProfileInt(ini, kOptions, "Fpa_ric", 20);
    s.Fpb_ric = ReadProfileInt(ini, kOptions, "Fpb_ric", 20000);

    // Any count outside 441 to 88200 is reset to 11025.
    if (s.CampioniRMS < 441 || s.CampioniRMS > 88200) s.CampioniRMS = 11025;

    // The same rule as DimZevaFromText: "180.6" rounds to 181 and is kept, while "100" becomes
    // 500.
    const double dim = RoundHalfEven(ReadNumber(ini, "DimZEVA", "500"));
    s.DimZEVA =
        (dim < 181 || dim > std::numeric_limits<std::int16_t>::max()) ? 500 : static_cast<std::int16_t>(dim);

    const double campioni = RoundHalfEven(ReadNumber(ini, "Campioni", "8820"));
    // A count below 400, or above the 32-bit maximum, becomes 8820.
    s.Campioni = (campioni < 400 || campioni > std::numeric_limits<std::int32_t>::max())
                     ? 8820
                     : static_cast<std::int32_t>(campioni);

    s.DirCDex = std::string(TrimBlanks(ReadProfileString(ini, kGeneral, "DirCDex", "c:\\programmi\\cdex51")));
    // The CDex paths are rebuilt from DirCDex on every read, so they always follow the folder in
    // the file.
    state.CdexExePath = JoinPath(s.DirCDex, "cdex.exe");
    state.CdexIniPath = JoinPath(s.DirCDex, "cdex.ini");
    // The music folder the user chose last time; the folder the state already holds otherwise.
    const std::string music = std::string(TrimBlanks(ReadProfileString(ini, kGeneral, "DirMusicaCD", "")));
    if (!music.empty()) state.MusicFolder = music;
}

std::string SalvaOpzioni(const Settings& s, const AnalysisState& state) {
    std::string error;
    // cdex.ini is written only when it already exists. A failure there returns before the
    // program's own options are saved.
    if (FileExists(state.CdexIniPath)) {
        const std::string& m = state.MusicFolder;
        if (!WriteProfileStrings(state.CdexIniPath,
                                 {{kGeneral, "MP3OutputDir", m},
                                  {kGeneral, "CnvOutputDir", m},
                                  {kGeneral, "TempDir", m},
                                  {kGeneral, "FileFormatString", "nome_%7"},
                                  {kGeneral, "Language", "italiano"}},
                                 &error))
            return SaveFailure(state.CdexIniPath, error);
    }
    // The Lrange limits are left out here; SalvaLimiti writes them.
    const std::vector<ProfileEntry> entries = {
        {kGeneral, "DirMusicaCD", state.MusicFolder},
        {kGeneral, "DirCDex", s.DirCDex},
        {kOptions, "DimZEVA", std::to_string(s.DimZEVA)},
        {kOptions, "Campioni", std::to_string(s.Campioni)},
        {kOptions, "CampioniRMS", std::to_string(s.CampioniRMS)},
        {kOptions, "FlagSalvaBMP", FlagText(s.FlagSalvaBMP)},
        {kOptions, "FlagLissa", FlagText(s.FlagLissa)},
        {kOptions, "Flag_FaiTutto", FlagText(s.Flag_FaiTutto)},
        {kOptions, "Flag_Musica", FlagText(s.Flag_Musica)},
        {kOptions, "FlagSoloZEVA", FlagText(s.FlagSoloZEVA)},
        {kOptions, "Flag250mS", FlagText(s.Flag250mS)},
        {kOptions, "FlagSalvaLissa", FlagText(s.FlagSalvaLissa)},
        {kOptions, "FlagContaSaturazioni", FlagText(s.FlagContaSaturazioni)},
        {kOptions, "FlagDinamica", FlagText(s.FlagDinamica)},
        {kOptions, "Fpa_ric", Plain(s.Fpa_ric)},
        {kOptions, "Fpb_ric", Plain(s.Fpb_ric)},
        {kOptions, "FlagBanda", std::to_string(s.FlagBanda)},
        {kOptions, "FlagMostraBande", FlagText(s.FlagMostraBande)},
    };
    if (!WriteProfileStrings(state.IniPath, entries, &error)) return SaveFailure(state.IniPath, error);
    return "";
}

std::string SalvaLimiti(const Settings& s, const AnalysisState& state) {
    const double limits[] = {s.Lrange0, s.Lrange1, s.Lrange2, s.Lrange3, s.Lrange4, s.Lrange5, s.Lrange6};
    std::vector<ProfileEntry> entries;
    // Written with the profile file's separators, as plain numbers that ReadNumber reads back.
    for (int i = 0; i < 7; ++i) entries.push_back({kOptions, "Lrange" + std::to_string(i), Plain(limits[i])});
    entries.push_back({kOptions, "Lrange7", "1"});
    std::string error;
    if (!WriteProfileStrings(state.IniPath, entries, &error)) return SaveFailure(state.IniPath, error);
    return "";
}

std::string SaveFailure(const std::string& path, const std::string& reason) {
    // The path is on the first line and the reason follows in parentheses on a second line.
    return "Impossibile salvare le opzioni in " + path + "\r\n(" + reason + ")";
}

}  // namespace zeva
