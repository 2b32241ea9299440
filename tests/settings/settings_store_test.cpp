// One table of store semantics run against every store implementation: a
// fresh store, typed reads that fail on missing or mistyped values, keys and
// their recursive deletion, and (for the file store) what survives a reopen.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <optional>

#include "SettingsTestSupport.h"
#include "settings/MemorySettingsStore.h"
#include "settings/qt/QtSettingsStore.h"

#include <sys/stat.h>

namespace tarvik {
namespace {

using testing_support::TempFolder;

// A store under test and a way to look at it again as a later run would.
class StoreUnderTest {
 public:
  virtual ~StoreUnderTest() = default;
  virtual SettingsStore& store() = 0;
  /// The same stored data seen through a newly opened store.
  virtual SettingsStore& reopen() = 0;
};

class MemoryUnderTest : public StoreUnderTest {
 public:
  SettingsStore& store() override { return store_; }
  SettingsStore& reopen() override { return store_; }

 private:
  MemorySettingsStore store_;
};

class IniUnderTest : public StoreUnderTest {
 public:
  IniUnderTest() : path_((folder_.path() / "settings.ini").string()), store_(std::make_unique<QtSettingsStore>(path_)) {}
  SettingsStore& store() override { return *store_; }
  SettingsStore& reopen() override {
    store_.reset();
    store_ = std::make_unique<QtSettingsStore>(path_);
    return *store_;
  }

 private:
  TempFolder folder_;
  std::string path_;
  std::unique_ptr<QtSettingsStore> store_;
};

struct StoreKind {
  const char* name;
  std::function<std::unique_ptr<StoreUnderTest>()> make;
  // The registry (and the memory store like it) keeps value types; an INI
  // file holds texts, and an integer read takes a text that is a number.
  bool typed;
};

void PrintTo(const StoreKind& kind, std::ostream* os) { *os << kind.name; }

const StoreKind kKinds[] = {
    {"Memory", [] { return std::make_unique<MemoryUnderTest>(); }, true},
    {"IniFile", [] { return std::make_unique<IniUnderTest>(); }, false},
};

class SettingsStoreSemantics : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override { subject_ = GetParam().make(); }
  SettingsStore& store() { return subject_->store(); }
  SettingsStore& reopen() { return subject_->reopen(); }
  bool typed() const { return GetParam().typed; }

 private:
  std::unique_ptr<StoreUnderTest> subject_;
};

TEST_P(SettingsStoreSemantics, FreshStoreHasOnlyTheBaseKey) {
  SettingsStore& s = store();
  EXPECT_TRUE(s.keyExists(""));
  for (const char* key : {"Window", "SVF\\Before", "SVF"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(s.keyExists(key));
    EXPECT_FALSE(s.valueExists(key, "Count"));
    EXPECT_THROW(s.readInteger(key, "Count"), ESettings);
    EXPECT_THROW(s.readBool(key, "Count"), ESettings);
    EXPECT_THROW(s.readString(key, "Count"), ESettings);
    EXPECT_EQ(s.readStringOrEmpty(key, "Count"), "");
    EXPECT_FALSE(s.deleteKey(key));
    EXPECT_FALSE(s.deleteValue(key, "Count"));
  }
  EXPECT_TRUE(s.subKeyNames("").empty());
  EXPECT_TRUE(s.valueNames("").empty());
  EXPECT_FALSE(s.openKey("Options", false));
  EXPECT_FALSE(s.keyExists("Options"));
  EXPECT_TRUE(s.openKey("Options", true));
  EXPECT_TRUE(reopen().keyExists("Options"));
}

TEST_P(SettingsStoreSemantics, IntegersSurviveAsIntegers) {
  const std::int32_t values[] = {0, 1, -1, 20, 0x1234, INT32_MAX, INT32_MIN};
  for (std::int32_t v : values) {
    store().writeInteger("Columns", "Column1", v);
    store().writeInteger("Columns", "C" + std::to_string(v), v);
  }
  SettingsStore& s = reopen();
  for (std::int32_t v : values) {
    SCOPED_TRACE(v);
    EXPECT_EQ(s.readInteger("Columns", "C" + std::to_string(v)), v);
    if (typed()) {
      EXPECT_THROW(s.readString("Columns", "C" + std::to_string(v)), ESettings);
      EXPECT_THROW(s.readStringOrEmpty("Columns", "C" + std::to_string(v)), ESettings);
    } else {
      EXPECT_EQ(s.readString("Columns", "C" + std::to_string(v)), std::to_string(v));
      EXPECT_EQ(s.readStringOrEmpty("Columns", "C" + std::to_string(v)), std::to_string(v));
    }
    EXPECT_EQ(s.readBool("Columns", "C" + std::to_string(v)), v != 0);
  }
  EXPECT_EQ(s.readInteger("Columns", "Column1"), INT32_MIN);  // the last write wins
}

TEST_P(SettingsStoreSemantics, TextsSurviveAsTextsWhateverTheyLookLike) {
  // Texts that resemble numbers, type tags, INI syntax or list separators
  // must come back unchanged. As integers they read only in an INI file and
  // only when they are numbers there.
  struct Case {
    const char* text;
    std::optional<std::int32_t> asIniInteger;
  };
  const Case cases[] = {
      {"", {}},           {"abc", {}},         {"20", 20},          {"-1", -1},          {"+7", 7},
      {"0x10", {}},       {"dword:00000014", 20}, {"dword:0000001", {}}, {"dword:FFFFFFFF", -1},
      {"str:x", {}},      {"str:", {}},        {"dword:", {}},      {"@Variant", {}},    {"@@x", {}},
      {"a, b", {}},       {"a,b;c", {}},       {"\"quoted\"", {}}, {"  spaced  ", {}},  {"x=y", {}},
      {"[Window]", {}},   {"C:\\tmp\\a.svf", {}}, {"semi;colon", {}}, {"# hash", {}}, {"3.6 \xC3\x9F", {}},
      {"tab\there", {}},  {"trailing\\", {}},  {"80234093", 80234093}, {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN}, {"2147483648", {}}, {"12345678901", {}}, {"-", {}}, {"1e3", {}}, {"12.5", {}},
  };
  int n = 0;
  for (const Case& c : cases) store().writeString("Texts", "T" + std::to_string(n++), c.text);
  SettingsStore& s = reopen();
  n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string name = "T" + std::to_string(n++);
    EXPECT_EQ(s.readString("Texts", name), c.text);
    EXPECT_EQ(s.readStringOrEmpty("Texts", name), c.text);
    if (typed() || !c.asIniInteger) {
      EXPECT_THROW(s.readInteger("Texts", name), ESettings);
      EXPECT_THROW(s.readBool("Texts", name), ESettings);
    } else {
      EXPECT_EQ(s.readInteger("Texts", name), *c.asIniInteger);
      EXPECT_EQ(s.readBool("Texts", name), *c.asIniInteger != 0);
    }
  }
}

TEST_P(SettingsStoreSemantics, BooleansAreTheIntegersZeroAndOne) {
  store().writeBool("Editor", "SmartTab", true);
  store().writeBool("Editor", "TabIndent", false);
  store().writeInteger("Editor", "AutoIndent", 7);
  SettingsStore& s = reopen();
  EXPECT_TRUE(s.readBool("Editor", "SmartTab"));
  EXPECT_EQ(s.readInteger("Editor", "SmartTab"), 1);
  EXPECT_FALSE(s.readBool("Editor", "TabIndent"));
  EXPECT_EQ(s.readInteger("Editor", "TabIndent"), 0);
  EXPECT_TRUE(s.readBool("Editor", "AutoIndent"));
}

TEST_P(SettingsStoreSemantics, CreatingAKeyCreatesTheKeysAboveItAndSurvivesEmpty) {
  store().createKey("SVF\\Target");
  store().createKey("\\SVF\\\\Before\\0\\");  // stray separators name the same key
  SettingsStore& s = reopen();
  for (const char* key : {"SVF", "SVF\\Target", "SVF\\Before", "SVF\\Before\\0", "SVF\\\\Before\\"}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(s.keyExists(key));
  }
  EXPECT_FALSE(s.keyExists("SVF\\Before\\1"));
  EXPECT_EQ(s.subKeyNames("SVF"), (std::vector<std::string>{"Before", "Target"}));
  EXPECT_EQ(s.subKeyNames(""), (std::vector<std::string>{"SVF"}));
  EXPECT_TRUE(s.valueNames("SVF\\Target").empty());
  // Deleting the only key below leaves its parent in place.
  EXPECT_TRUE(s.deleteKey("SVF\\Before\\0"));
  EXPECT_TRUE(reopen().keyExists("SVF\\Before"));
  EXPECT_TRUE(reopen().subKeyNames("SVF\\Before").empty());
}

TEST_P(SettingsStoreSemantics, WritingCreatesTheKeyAndDeletingTheValueKeepsIt) {
  store().writeInteger("SVF\\After", "Count", 0);
  EXPECT_TRUE(store().keyExists("SVF"));
  EXPECT_EQ(store().valueNames("SVF\\After"), (std::vector<std::string>{"Count"}));
  EXPECT_TRUE(store().deleteValue("SVF\\After", "Count"));
  EXPECT_FALSE(store().deleteValue("SVF\\After", "Count"));
  SettingsStore& s = reopen();
  EXPECT_TRUE(s.keyExists("SVF\\After"));
  EXPECT_FALSE(s.valueExists("SVF\\After", "Count"));
  EXPECT_THROW(s.readInteger("SVF\\After", "Count"), ESettings);
}

TEST_P(SettingsStoreSemantics, DeleteKeyTakesEverythingBelowAndNothingBeside) {
  SettingsStore& w = store();
  w.writeInteger("SVF\\Before", "Count", 2);
  w.writeString("SVF\\Before\\0", "Chip", "a");
  w.writeString("SVF\\Before\\1", "Chip", "b");
  w.createKey("SVF\\Before\\1\\deeper\\still");
  w.writeString("SVF\\BeforeX", "Chip", "sibling with a common prefix");
  w.writeString("SVF", "Before", "a value named like the key");
  w.writeInteger("SVF\\After", "Count", 0);
  EXPECT_TRUE(w.deleteKey("SVF\\Before"));
  EXPECT_FALSE(w.deleteKey("SVF\\Before"));
  SettingsStore& s = reopen();
  for (const char* key : {"SVF\\Before", "SVF\\Before\\0", "SVF\\Before\\1", "SVF\\Before\\1\\deeper\\still"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(s.keyExists(key));
  }
  EXPECT_THROW(s.readInteger("SVF\\Before", "Count"), ESettings);
  EXPECT_EQ(s.readStringOrEmpty("SVF\\Before\\0", "Chip"), "");
  EXPECT_EQ(s.readString("SVF\\BeforeX", "Chip"), "sibling with a common prefix");
  EXPECT_EQ(s.readString("SVF", "Before"), "a value named like the key");
  EXPECT_EQ(s.readInteger("SVF\\After", "Count"), 0);
  EXPECT_EQ(s.subKeyNames("SVF"), (std::vector<std::string>{"After", "BeforeX"}));
}

TEST_P(SettingsStoreSemantics, DeleteValueLeavesAKeyOfTheSameName) {
  store().writeString("Options", "Tarvik", "value");
  store().writeInteger("Options\\Tarvik", "Inner", 3);
  EXPECT_TRUE(store().deleteValue("Options", "Tarvik"));
  SettingsStore& s = reopen();
  EXPECT_FALSE(s.valueExists("Options", "Tarvik"));
  EXPECT_EQ(s.readInteger("Options\\Tarvik", "Inner"), 3);
}

TEST_P(SettingsStoreSemantics, DeletingTheBaseKeyEmptiesTheStore) {
  store().writeInteger("Window", "Left", 10);
  store().createKey("SVF\\Target");
  EXPECT_TRUE(store().deleteKey(""));
  SettingsStore& s = reopen();
  EXPECT_TRUE(s.subKeyNames("").empty());
  EXPECT_FALSE(s.keyExists("Window"));
  EXPECT_FALSE(s.deleteKey(""));
}

TEST_P(SettingsStoreSemantics, RewritingChangesTheType) {
  store().writeString("Time", "Frequency", "80");
  store().writeInteger("Time", "Frequency", 80);
  EXPECT_EQ(reopen().readInteger("Time", "Frequency"), 80);
  if (typed()) {
    EXPECT_THROW(reopen().readString("Time", "Frequency"), ESettings);
  } else {
    EXPECT_EQ(reopen().readString("Time", "Frequency"), "80");
  }
  reopen().writeString("Time", "Frequency", "12.5");
  EXPECT_EQ(reopen().readString("Time", "Frequency"), "12.5");
  EXPECT_THROW(reopen().readInteger("Time", "Frequency"), ESettings);
}

INSTANTIATE_TEST_SUITE_P(Stores, SettingsStoreSemantics, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return std::string(info.param.name); });

// --- the INI file itself -------------------------------------------------------

class IniSettingsFile : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return (folder_.path() / name).string(); }
  void writeFile(const std::string& file, const std::string& text) const {
    std::ofstream(file, std::ios::binary) << text;
  }
  TempFolder folder_;
};

TEST_F(IniSettingsFile, HandWrittenValuesReadAsAPersonMeansThem) {
  std::string file = path("hand.ini");
  writeFile(file,
            "[Columns]\n"
            "Column1=dword:00000014\n"
            "Column2=30\n"
            "Column3=dword:zz\n"
            "Column4 = -12\n"
            "Column5=thirty\n"
            "[SVF]\n"
            "Target\\Chip=Spartan-3\n"
            "Target\\IRLength=6\n");
  QtSettingsStore s(file);
  EXPECT_EQ(s.readInteger("Columns", "Column1"), 20);
  EXPECT_EQ(s.readInteger("Columns", "Column2"), 30);
  EXPECT_EQ(s.readInteger("Columns", "Column4"), -12);
  EXPECT_THROW(s.readInteger("Columns", "Column3"), ESettings);
  EXPECT_THROW(s.readInteger("Columns", "Column5"), ESettings);
  // A text read reads any value: chip values like "6" are texts to the chain.
  EXPECT_EQ(s.readString("Columns", "Column2"), "30");
  EXPECT_EQ(s.readString("Columns", "Column1"), "dword:00000014");
  EXPECT_EQ(s.readString("SVF\\Target", "IRLength"), "6");
  EXPECT_EQ(s.readInteger("SVF\\Target", "IRLength"), 6);
  EXPECT_TRUE(s.keyExists("SVF\\Target"));
  EXPECT_EQ(s.readString("SVF\\Target", "Chip"), "Spartan-3");
}

// What the store writes is what a person would write: decimal integers,
// texts as they are, and a marker only in a key that has nothing else.
TEST_F(IniSettingsFile, WrittenFileIsThePlainLayout) {
  std::string file = path("plain.ini");
  {
    QtSettingsStore s(file);
    s.createKey("SVF\\After");
    s.writeInteger("SVF\\Before", "Count", 1);
    s.writeString("SVF\\Before\\0", "Chip", "XC18V04");
    s.writeString("SVF\\Before\\0", "IRLength", "8");
    s.writeInteger("SVF\\Target", "AddressWidth", -16);
    s.writeBool("SVF\\Target", "AddressFirst", true);
    s.createKey("SVF\\Target");  // has values: no marker
    s.writeString("Editor", "FontName", "Courier New");
    s.writeString("Editor", "Empty", "");
    s.createKey("Options");
    s.writeInteger("Options", "Variant", 3);  // the marker goes once the key holds a value
    s.createKey("Window\\Unused");
    s.deleteKey("Window\\Unused");  // the key above stays, now with a marker
  }
  EXPECT_EQ(testing::slurp(file),
            "[Editor]\n"
            "Empty=\n"
            "FontName=Courier New\n"
            "\n"
            "[Options]\n"
            "Variant=3\n"
            "\n"
            "[SVF]\n"
            "After\\.key=\n"
            "Before\\0\\Chip=XC18V04\n"
            "Before\\0\\IRLength=8\n"
            "Before\\Count=1\n"
            "Target\\AddressFirst=1\n"
            "Target\\AddressWidth=-16\n"
            "\n"
            "[Window]\n"
            ".key=\n");
  QtSettingsStore again(file);
  EXPECT_TRUE(again.keyExists("SVF\\After"));
  EXPECT_TRUE(again.keyExists("Window"));
  EXPECT_FALSE(again.keyExists("Window\\Unused"));
  EXPECT_EQ(again.readInteger("SVF\\Target", "AddressWidth"), -16);
  EXPECT_TRUE(again.readBool("SVF\\Target", "AddressFirst"));
  // Taking the last value out keeps the key.
  again.deleteValue("Options", "Variant");
  EXPECT_TRUE(QtSettingsStore(file).keyExists("Options"));
}

TEST_F(IniSettingsFile, MarkerValueNamesAreNotValues) {
  QtSettingsStore s(path("m.ini"));
  s.createKey("Editor");
  EXPECT_FALSE(s.valueExists("Editor", ".key"));
  EXPECT_THROW(s.writeString("Editor", ".key", "x"), ESettings);
  EXPECT_THROW(s.writeString("Editor", "a/b", "x"), ESettings);
  EXPECT_TRUE(s.valueNames("Editor").empty());
}

TEST_F(IniSettingsFile, AnUnwritableFileIsAFailure) {
  std::string file = (folder_.path() / "missing-folder" / "sub" / "s.ini").string();
  std::filesystem::create_directories(folder_.path() / "missing-folder");
  // A plain file where the folder should be: nothing can be written below it.
  writeFile((folder_.path() / "missing-folder" / "sub").string(), "x");
  QtSettingsStore s(file);
  EXPECT_THROW(s.writeInteger("Options", "Tarvik", 3), ESettings);
}

TEST_F(IniSettingsFile, AFileThatCannotBeReadIsReportedWithItsReasonAndLeftAlone) {
  // A FIFO (which QSettings would wait on for ever), a folder, a file that
  // is no INI file: the store opens at once, names the file and the reason,
  // refuses reads and writes, and leaves the file as it was.
  const std::string fifo = path("fifo.ini"), folder = path("folder.ini"), garbage = path("garbage.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::filesystem::create_directories(folder);
  writeFile(garbage, "[Columns\n\"=\n");
  struct Row {
    std::string file;
    const char* reason;
  } rows[] = {{fifo, "Not a regular file"}, {folder, "Is a directory"}, {garbage, "It is not an INI file"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    QtSettingsStore s(row.file);
    const std::string problem = "The settings file \"" + row.file + "\" cannot be read. " + row.reason;
    EXPECT_EQ(s.readProblem(), problem);
    try {
      s.readString("SVF\\Target", "Chip");
      ADD_FAILURE() << "a read of an unreadable file succeeded";
    } catch (const ESettings& e) {
      EXPECT_EQ(std::string(e.what()), problem);
    }
    EXPECT_THROW(s.writeInteger("Options", "Tarvik", 3), ESettings);
  }
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_EQ(QtSettingsStore(path("fresh.ini")).readProblem(), "");  // not there yet: a fresh store
}

TEST_F(IniSettingsFile, EnvironmentVariableChoosesTheFile) {
  std::string file = path("env.ini");
  ::setenv(kSettingsEnvironmentVariable, file.c_str(), 1);
  {
    std::unique_ptr<QtSettingsStore> s = QtSettingsStore::openUserStore();
    EXPECT_EQ(s->location(), file);
    s->writeInteger("Options", "Tarvik", 3);
  }
  ::unsetenv(kSettingsEnvironmentVariable);
  EXPECT_EQ(QtSettingsStore(file).readInteger("Options", "Tarvik"), 3);
}

}  // namespace
}  // namespace tarvik
