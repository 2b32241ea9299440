// The readers of the stored settings and the group-wise fallbacks: a failing
// read ends its group, values not read keep their defaults.
#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "settings/MemorySettingsStore.h"
#include "settings/SettingsModel.h"

namespace tarvik {
namespace {

using testing_support::FailingStore;

void writeWindow(SettingsStore& s) {
  s.writeString("Window", "LastVersion", "3.5");
  s.writeInteger("Window", "Left", 1);
  s.writeInteger("Window", "Top", 2);
  s.writeInteger("Window", "Width", 3);
  s.writeInteger("Window", "Height", 4);
  s.writeInteger("Window", "Maximized", 1);
  s.writeInteger("Window", "ShowStatusbar", 0);
  s.writeInteger("Window", "ShowLogPane", 0);
}

TEST(WindowSettingsGroups, AFailingReadEndsOnlyItsGroup) {
  struct Row {
    const char* what;
    std::function<void(SettingsStore&)> spoil;
    bool hasVersionInfo;
    std::optional<std::string> lastVersion;
    WindowSettings expected;
  } rows[] = {
      {"all stored", [](SettingsStore&) {}, true, "3.5", {1, 2, 3, 4, true, false, false}},
      {"no version information reads no version", [](SettingsStore&) {}, false, std::nullopt,
       {1, 2, 3, 4, true, false, false}},
      {"missing version reads empty", [](SettingsStore& s) { s.deleteValue("Window", "LastVersion"); }, true, "",
       {1, 2, 3, 4, true, false, false}},
      {"mistyped version ends the first group",
       [](SettingsStore& s) { s.writeInteger("Window", "LastVersion", 3); }, true, std::nullopt,
       {10, 10, 600, 400, true, false, false}},
      {"missing Width: Left and Top stay read", [](SettingsStore& s) { s.deleteValue("Window", "Width"); }, true,
       "3.5", {1, 2, 600, 400, true, false, false}},
      {"mistyped ShowStatusbar: Maximized stays read",
       [](SettingsStore& s) { s.writeString("Window", "ShowStatusbar", "0"); }, true, "3.5",
       {1, 2, 3, 4, true, true, true}},
      {"nothing stored", [](SettingsStore& s) { s.deleteKey("Window"); }, true, "",
       {10, 10, 600, 400, false, true, true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MemorySettingsStore store;
    writeWindow(store);
    row.spoil(store);
    RestoredWindowSettings read = readWindowSettings(store, row.hasVersionInfo);
    EXPECT_EQ(read.LastVersion, row.lastVersion);
    EXPECT_EQ(read.window, row.expected);
    EXPECT_TRUE(store.keyExists("Window"));
  }
}

TEST(WindowSettingsGroups, TheSizeCountsAsStoredOnlyWhenWidthAndHeightWereRead) {
  struct Row {
    const char* what;
    std::function<void(SettingsStore&)> spoil;
    bool stored;
  } rows[] = {
      {"all stored", [](SettingsStore&) {}, true},
      {"only the flags missing", [](SettingsStore& s) { s.deleteValue("Window", "Maximized"); }, true},
      {"missing Height", [](SettingsStore& s) { s.deleteValue("Window", "Height"); }, false},
      {"mistyped Width", [](SettingsStore& s) { s.writeString("Window", "Width", "3"); }, false},
      {"missing Left ends the group before the size", [](SettingsStore& s) { s.deleteValue("Window", "Left"); },
       false},
      {"nothing stored", [](SettingsStore& s) { s.deleteKey("Window"); }, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MemorySettingsStore store;
    writeWindow(store);
    row.spoil(store);
    EXPECT_EQ(readWindowSettings(store, true).SizeStored, row.stored);
  }
}

TEST(WindowSettingsGroups, WrittenStateReadsBack) {
  MemorySettingsStore store;
  WindowSettings w{-5, 7, 800, 600, true, false, true};
  writeWindowSettings(store, w, std::string("3.6 \xC3\x9F"));
  RestoredWindowSettings read = readWindowSettings(store, true);
  EXPECT_EQ(read.window, w);
  EXPECT_EQ(read.LastVersion, "3.6 \xC3\x9F");
  EXPECT_EQ(store.readInteger("Window", "Maximized"), 1);
  EXPECT_EQ(store.readInteger("Window", "ShowStatusbar"), 0);
  // Without version information nothing version-related is written.
  MemorySettingsStore bare;
  writeWindowSettings(bare, w, std::nullopt);
  EXPECT_FALSE(bare.valueExists("Window", "LastVersion"));
}

TEST(RecentFiles, ReadFromTheOldestAndStoredNewestFirst) {
  MemorySettingsStore store;
  writeRecentFiles(store, {"/a.psm", "/b.psm", "/c.psm"});
  EXPECT_EQ(store.valueNames("MRUFiles"), (std::vector<std::string>{"MRUFile1", "MRUFile2", "MRUFile3"}));
  EXPECT_EQ(readRecentFiles(store), (std::vector<std::string>{"/c.psm", "/b.psm", "/a.psm"}));

  writeRecentFiles(store, {"1", "2", "3", "4", "5", "6"});
  writeRecentFiles(store, {"x"});
  EXPECT_EQ(store.valueNames("MRUFiles"), (std::vector<std::string>{"MRUFile1"}));

  // Empty values are skipped; a mistyped one stops the reading.
  store.writeString("MRUFiles", "MRUFile5", "/five");
  store.writeString("MRUFiles", "MRUFile4", "");
  store.writeInteger("MRUFiles", "MRUFile3", 3);
  EXPECT_EQ(readRecentFiles(store), (std::vector<std::string>{"/five"}));
  MemorySettingsStore fresh;
  EXPECT_TRUE(readRecentFiles(fresh).empty());
  EXPECT_TRUE(fresh.keyExists("MRUFiles"));
}

TEST(ProcessorVariantSetting, FailuresAreLogged) {
  MemorySettingsStore store;
  std::vector<std::string> log;
  LogFn logFn = [&](const std::string& line) { log.push_back(line); };
  // Never written: no variant and no failure.
  EXPECT_EQ(readProcessorVariant(store, logFn), std::nullopt);
  EXPECT_TRUE(log.empty());
  store.writeString("Options", "Tarvik", "three");
  EXPECT_EQ(readProcessorVariant(store, logFn), std::nullopt);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("Failure: ")) << log[0];
  log.clear();
  EXPECT_TRUE(writeProcessorVariant(store, TPicoBlazeVariant::pbtC, logFn));
  EXPECT_EQ(readProcessorVariant(store, logFn), 4);
  store.writeInteger("Options", "Tarvik", 77);
  EXPECT_EQ(readProcessorVariant(store, logFn), 77);
  EXPECT_TRUE(log.empty());
  FailingStore failing(store);
  failing.failWritesAfter(0);
  EXPECT_FALSE(writeProcessorVariant(failing, TPicoBlazeVariant::pbt3, logFn));
  EXPECT_EQ(log, (std::vector<std::string>{"Failure: store read-only"}));
}

TEST(EditorSettingsReaders, PageKeepsOptionsReadBeforeAFailureAndDialogFallsBackWhole) {
  MemorySettingsStore store;
  writeEditorSettings(store, {"DejaVu Sans Mono", 11, false, true, false, true, false});
  EXPECT_EQ(readEditorSettings(store), (EditorSettings{"DejaVu Sans Mono", 11, false, true, false, true, false}));
  EXPECT_EQ(readEditorPageSettings(store),
            (EditorPageSettings{"DejaVu Sans Mono", 11, false, true, false, true, false}));

  store.deleteValue("Editor", "TabsToSpaces");
  EXPECT_EQ(readEditorPageSettings(store),
            (EditorPageSettings{"Courier New", 9, false, true, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(readEditorSettings(store), EditorSettings{});

  store.writeBool("Editor", "TabsToSpaces", true);
  store.deleteValue("Editor", "FontName");
  EXPECT_EQ(readEditorPageSettings(store), (EditorPageSettings{"Courier New", 11, false, true, true, true, false}));
  store.writeString("Editor", "FontSize", "11");
  EXPECT_EQ(readEditorPageSettings(store), EditorPageSettings{});
  MemorySettingsStore fresh;
  EXPECT_EQ(readEditorSettings(fresh), (EditorSettings{"Courier New", 9, true, true, true, true, true}));
}

// The switch of the editor's program knowledge sits beside the editor
// options but must not disturb them: a store from before it existed keeps
// its font and options, and the switch itself defaults to on.
// A size typed into the file is taken within the 6 to 24 the dialog offers.
TEST(EditorSettingsReaders, FontSizeIsClampedToWhatTheDialogOffers) {
  const struct {
    int32_t stored, read;
  } rows[] = {{-500, 6}, {0, 6}, {5, 6}, {6, 6}, {14, 14}, {24, 24}, {25, 24}, {100000, 24}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.stored);
    MemorySettingsStore store;
    writeEditorSettings(store, {"Courier New", 9, true, true, true, true, true});
    store.writeInteger("Editor", "FontSize", row.stored);
    EXPECT_EQ(readEditorPageSettings(store).FontSize, row.read);
    EXPECT_EQ(readEditorSettings(store).FontSize, row.read);
  }
}

TEST(EditorSettingsReaders, CodeInsightIsOnUnlessStoredOffAndLeavesTheOtherOptionsAlone) {
  MemorySettingsStore store;
  EXPECT_TRUE(readCodeInsight(store));
  writeEditorSettings(store, {"DejaVu Sans Mono", 11, false, true, false, true, false});
  EXPECT_TRUE(readCodeInsight(store));
  writeCodeInsight(store, false);
  EXPECT_FALSE(readCodeInsight(store));
  EXPECT_EQ(store.readInteger("Editor", "CodeInsight"), 0);
  EXPECT_EQ(readEditorSettings(store), (EditorSettings{"DejaVu Sans Mono", 11, false, true, false, true, false}));
  writeCodeInsight(store, true);
  EXPECT_TRUE(readCodeInsight(store));
  // Not a number: unreadable, so on; the seven options still read.
  store.writeString("Editor", "CodeInsight", "off");
  EXPECT_TRUE(readCodeInsight(store));
  EXPECT_EQ(readEditorPageSettings(store),
            (EditorPageSettings{"DejaVu Sans Mono", 11, false, true, false, true, false}));
}

// The terminal panel's options: a round trip, and each value that cannot be
// used falls back alone.
TEST(TerminalSettings, RoundTripAndEachBadValueFallsBackAlone) {
  MemorySettingsStore store;
  EXPECT_EQ(readTerminalOptions(store), TerminalOptions{});
  writeTerminalOptions(store, {true, 2, 400});
  EXPECT_EQ(readTerminalOptions(store), (TerminalOptions{true, 2, 400}));
  const struct {
    const char* name;
    SettingsValue value;
    TerminalOptions read;
  } rows[] = {
      {"EnterSends", SettingsValue(int32_t{3}), {true, 0, 400}},
      {"EnterSends", SettingsValue(int32_t{-1}), {true, 0, 400}},
      {"EnterSends", SettingsValue(std::string("LF")), {true, 0, 400}},
      {"Pace", SettingsValue(int32_t{kMaxTerminalPace + 1}), {true, 2, 0}},
      {"Pace", SettingsValue(int32_t{-5}), {true, 2, 0}},
      {"Pace", SettingsValue(int32_t{kMaxTerminalPace}), {true, 2, kMaxTerminalPace}},
      {"LocalEcho", SettingsValue(std::string("yes")), {false, 2, 400}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    MemorySettingsStore one;
    writeTerminalOptions(one, {true, 2, 400});
    one.writeValue("Terminal", row.name, row.value);
    EXPECT_EQ(readTerminalOptions(one), row.read);
  }
}

TEST(ColumnSettingsReaders, AnyUnreadableStopGivesAllDefaults) {
  MemorySettingsStore store;
  EXPECT_EQ(readColumnSettings(store), (ColumnStops{20, 30, 50}));
  EXPECT_TRUE(store.keyExists("Columns"));
  writeColumnSettings(store, {4, 40, 90});
  EXPECT_EQ(readColumnSettings(store), (ColumnStops{4, 40, 90}));
  EXPECT_EQ(readColumnSettingsForDialog(store), (ColumnStops{4, 40, 90}));
  store.writeString("Columns", "Column3", "90");
  EXPECT_EQ(readColumnSettings(store), (ColumnStops{20, 30, 50}));
  EXPECT_EQ(readColumnSettingsForDialog(store), (ColumnStops{20, 30, 50}));

  MemorySettingsStore empty;
  FailingStore readOnly(empty);
  readOnly.failWritesAfter(0);
  EXPECT_EQ(readColumnSettings(readOnly), std::nullopt) << "a key that cannot be opened keeps the stops";
}

TEST(FrequencySetting, NumbersTextsAndFallbacks) {
  struct Row {
    std::optional<std::string> stored;  // nullopt: value missing
    int32_t megahertz;
    const char* dialogText;
  } rows[] = {
      {std::nullopt, 80, ""}, {"50", 50, "50"}, {" 100 ", 100, " 100 "}, {"+75", 75, "+75"},
      {"fast", 80, "fast"},   {"", 80, ""},     {"0", 80, "0"},          {"-20", 80, "-20"},
      {"inf", 80, "inf"},     {"1e400", 80, "1e400"}, {"12,5", 80, "12,5"},
      // The clock is a whole number of MHz: a fraction or an exponent is no number.
      {"12.5", 80, "12.5"},   {"100.0", 80, "100.0"}, {"1e3", 80, "1e3"},
      {"2147483647", INT32_MAX, "2147483647"}, {"2147483648", 80, "2147483648"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored.value_or("(missing)"));
    MemorySettingsStore store;
    if (row.stored) writeFrequencyText(store, *row.stored);
    EXPECT_EQ(readFrequencyMHz(store), row.megahertz);
    EXPECT_EQ(readFrequencyText(store), row.dialogText);
  }
  MemorySettingsStore mistyped;
  mistyped.writeInteger("Time", "Frequency", 50);
  EXPECT_EQ(readFrequencyMHz(mistyped), 80);
  EXPECT_EQ(readFrequencyText(mistyped), "80");
}

TEST(AttributeSettings, RoundTripAndPartialLoads) {
  std::vector<NamedAttributeStyle> saved = {
      {"Comment", {0x808080, 0xFFFFFFFFu, false, true, false}},
      {"Reserved word", {0x0000FF, 0xFFFFFFFFu, true, false, false}},
      {"Preprocessor", {0x800080, 0x102030, true, true, true}},
  };
  MemorySettingsStore store;
  saveAttributes(store, saved);
  std::vector<NamedAttributeStyle> loaded = {{"Comment", {}}, {"Reserved word", {}}, {"Preprocessor", {}},
                                             {"Number", {0x008080, 0, false, false, true}}};
  loadAttributes(store, loaded);
  EXPECT_EQ(std::vector<NamedAttributeStyle>(loaded.begin(), loaded.begin() + 3), saved);
  EXPECT_EQ(loaded[3].Style, (AttributeStyle{0x008080, 0, false, false, true})) << "no key: built-in values stay";

  store.writeString("Attributes\\Reserved word", "Style", "bold");
  std::vector<NamedAttributeStyle> partial = {{"Comment", {}}, {"Reserved word", {}}, {"Preprocessor", {}}};
  EXPECT_THROW(loadAttributes(store, partial), ESettings);
  EXPECT_EQ(partial[0], saved[0]);
  EXPECT_EQ(partial[1].Style, AttributeStyle{});
  EXPECT_EQ(partial[2].Style, AttributeStyle{});
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

TEST(HistorySetting, MissingOrBadValuesGiveTheDefaultAndStoredOnesAreKeptInRange) {
  MemorySettingsStore store;
  EXPECT_EQ(readHistoryMB(store), kDefaultHistoryMB);
  store.writeString("Options", "HistoryMB", "lots");
  EXPECT_EQ(readHistoryMB(store), kDefaultHistoryMB);
  struct Case {
    int written, read;
  } cases[] = {{0, 0}, {1, 1}, {512, 512}, {-5, 0}, {kMaxHistoryMB + 1, kMaxHistoryMB}};
  for (const Case& c : cases) {
    store.writeInteger("Options", "HistoryMB", c.written);
    EXPECT_EQ(readHistoryMB(store), c.read) << c.written;
    writeHistoryMB(store, c.written);
    EXPECT_EQ(store.readInteger("Options", "HistoryMB"), c.read) << c.written;
  }
}

}  // namespace
}  // namespace tarvik
