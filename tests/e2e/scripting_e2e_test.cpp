// brimlo export and brimlo import as a script runs them: the document edited
// with jq and read back from a file or a pipe, the result seen on the
// editor's own screens, the same edits typed into the editor leaving the same
// save, and what a refused, dry or empty import leaves: its messages, its
// exit status and a game directory as it was; the export on a terminal and
// into a pipe nobody reads. The games are the demo-like one unless a test
// says otherwise; its slot 1 holds "Lyra Venn" with 4812 gold, 46 items (the
// first an "Elven Broadsword" of quality 371 out of 594, the second a "Book"
// of 937 out of 1853) and five monsters (the second a "Wraith" of strength 83).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e_support.h"
#include "generated_save.h"

namespace brimlo::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kSave = "SAVE0/SAVETREE.DAT";
const std::string kBackup = "SAVE0/SAVETREE.BAK";

// The sample of edits, as jq makes them: the gold, every item repaired to
// its maximum quality, the first item renamed to a shorter name (the rest of
// the old name after the new one's zero is the store's to clear), the second
// monster's strength.
const std::string kEdits =
    ".player.gold = 5000 | .items |= map(.quality = .max_quality) | .items[0].name = \"Dawn Blade\""
    " | .monsters[1].strength = 99";

// The same edits typed into the editor: the gold on the save game variables
// screen, the second monster's strength on its attribute screen, then in the
// item editor Repair All and the first item's name; each editor left with 0.
std::string TypedEdits() {
  return "1\r"
         "7\r8\r\b\b\b\b5000\r0\r"
         "8\rN\r2\r1\r\b\b99\r0\r0\r"
         "9\rS\r1\r" +
         std::string(16, '\b') +
         "Dawn Blade\r0\r"
         "0\r";
}

const std::string& Jq() {
  static const std::string jq = FindProgram("jq");
  if (jq.empty()) {
    throw E2eFailure(
        "jq is not installed: the scripting tests edit documents with it. "
        "Install it (tools/install-deps.sh --e2e, or apt-get install jq) and run them again.");
  }
  return jq;
}

// jq with `arguments` in `directory`, which must succeed; its output.
std::string RunJq(const std::vector<std::string>& arguments, const std::string& directory) {
  const ProgramRun run = RunProgram(arguments, directory, {}, std::nullopt, Jq());
  if (run.status != 0) throw E2eFailure("jq failed with status " + std::to_string(run.status) + ": " + run.errors);
  return run.output;
}

// Slot 1 as a document, exported in `directory` (the game directory unless
// `more` names one), without a word on standard error.
std::string ExportSlotOne(const std::string& directory, const std::vector<std::string>& more = {}) {
  std::vector<std::string> arguments = {"export", "--slot", "1"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  const ProgramRun run = RunProgram(arguments, directory);
  if (run.status != 0 || !run.errors.empty()) {
    throw E2eFailure("the export ended with status " + std::to_string(run.status) + ": " + run.errors);
  }
  return run.output;
}

// What a real import of kEdits into the demo-like game, started in its game
// directory, tells on standard error: a line for each changed field, in the
// document's order and within a record in the order of its fields, then the
// summary. The items whose quality changes are those that the exported
// document (export.json in `work`) shows below their maximum; the first
// item is one of them.
std::string ExpectedImportErrors(const std::string& work) {
  const std::string qualities = RunJq({"-r",
                                       ".items | to_entries[] | select(.value.quality != .value.max_quality)"
                                       " | \"items[\\(.key)].quality: \\(.value.quality) -> \\(.value.max_quality)\"",
                                       "export.json"},
                                      work);
  if (!qualities.starts_with("items[0].quality: 371 -> 594\n")) {
    throw E2eFailure("the demo-like game's first item is not the one this test edits:\n" + qualities);
  }
  const auto repaired = static_cast<int>(std::count(qualities.begin(), qualities.end(), '\n'));
  return "player.gold: 4812 -> 5000\n"
         "items[0].name: \"Elven Broadsword\" -> \"Dawn Blade\"\n" +
         qualities + "monsters[1].strength: 83 -> 99\n" + "brimlo: " + std::to_string(repaired + 3) + " fields of " +
         std::to_string(repaired + 2) + " records changed in \"" + kSave + "\"; its backup is \"" + kBackup + "\"\n";
}

// The game directory after an import that changed the save: the save's new
// bytes, its backup the save as it was (bytes and mode), nothing else.
FileTree AfterAnImport(const FileTree& before, const FileTree& after) {
  FileTree expected = before;
  expected[kSave] = after.at(kSave);
  expected[kBackup] = before.at(kSave);
  return expected;
}

// `text` padded with blanks to column 29, where the item screen's right
// column starts.
std::string LeftColumn(std::string text) {
  text.resize(29, ' ');
  return text;
}

TEST(ScriptedImport, ChangesTheSaveAndTheEditorThenShowsTheNewValues) {
  TempGameDirectory game;
  MakeDemoLikeGame(game);
  TempGameDirectory work;
  const std::vector<std::uint8_t> original = game.ReadFile(kSave);
  const FileTree before = SnapshotTree(game.Path());
  work.WriteFile("export.json", ExportSlotOne(game.Path()));
  work.WriteFile("edited.json", RunJq({kEdits, "export.json"}, work.Path()));

  const ProgramRun run = RunProgram({"import", "--slot", "1", work.Path() + "edited.json"}, game.Path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, ExpectedImportErrors(work.Path()));
  const FileTree imported = SnapshotTree(game.Path());
  EXPECT_NE(game.ReadFile(kSave), original) << "the import changed nothing";
  EXPECT_EQ(game.ReadFile(kBackup), original);
  EXPECT_EQ(TreeDifferences(AfterAnImport(before, imported), imported), "");

  // The editor on the imported save: the gold, the first two items and the
  // second monster.
  TmuxSession session(game.Path(), 25);
  OpenSlotOneMainMenu(session);
  session.Choose("7");
  session.WaitForRow(10, "8. Gold                5000");
  session.Choose("0");
  WaitForMainMenu(session);
  session.Choose("9");
  session.WaitForRow(2, "Item number   1 out of  46  Item is owned by Player");
  session.WaitForRow(3, "1. Name         Dawn Blade");
  session.WaitForRowStart(6, LeftColumn("4. Quality      594") + "D. Enchant #1");
  session.WaitForRowStart(7, LeftColumn("5. Max Quality  594") + "E. Enchant #2");
  session.WaitForCursor(1, 21);
  session.Choose("N");
  session.WaitForRowStart(2, "Item number   2 out of  46");
  session.WaitForRow(3, "1. Name         Book");
  session.WaitForRowStart(6, LeftColumn("4. Quality      1853") + "D. Enchant #1");
  session.WaitForCursor(1, 21);
  session.Choose("0");
  WaitForMainMenu(session);
  session.Choose("8");
  session.WaitForRowStart(3, "Monster number   1 out of   5");
  session.WaitForCursor(1, 19);
  session.Choose("N");
  session.WaitForRow(4, "Name:      Wraith");
  session.WaitForCursor(1, 20);
  session.Choose("2");
  session.WaitForRow(3, "1. Strength:          99");
  session.Choose("0");
  session.WaitForRow(4, "Name:      Wraith");
  session.WaitForCursor(1, 20);
  session.Choose("0");
  WaitForMainMenu(session);
  session.Choose("0");
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectTerminalRestored(session);
  EXPECT_EQ(TreeDifferences(imported, SnapshotTree(game.Path())), "") << "looking at the save changed it";
}

// The document read from a file, the same document from jq through a pipe
// ("-"), and the same edits typed into the editor (keys from a pipe) on
// three copies of the game: the same save and the same backup.
TEST(ScriptedEdits, FromAFileAPipeOrTheEditorsKeysLeaveTheSameSave) {
  TempGameDirectory fromFile;
  TempGameDirectory fromPipe;
  TempGameDirectory fromKeys;
  for (const TempGameDirectory* game : {&fromFile, &fromPipe, &fromKeys}) MakeDemoLikeGame(*game);
  const FileTree before = SnapshotTree(fromFile.Path());
  TempGameDirectory work;
  work.WriteFile("export.json", ExportSlotOne(fromFile.Path()));
  work.WriteFile("edited.json", RunJq({kEdits, "export.json"}, work.Path()));
  const std::string errors = ExpectedImportErrors(work.Path());

  const ProgramRun file = RunProgram({"import", "--slot", "1", work.Path() + "edited.json"}, fromFile.Path());
  EXPECT_EQ(file.status, 0);
  EXPECT_EQ(file.errors, errors);
  // jq's output straight into the import, as a script has it.
  PipedProgram pipeline({"-c", "\"$0\" \"$1\" \"$2\" | \"$3\" import --slot 1 -", Jq(), kEdits,
                         work.Path() + "export.json", ProgramUnderTest()},
                        {fromPipe.Path()}, std::nullopt, "/bin/sh");
  const ProgramRun pipe = pipeline.Finish();
  EXPECT_EQ(pipe.status, 0);
  EXPECT_EQ(pipe.output, "");
  EXPECT_EQ(pipe.errors, errors);
  const ProgramRun keys = RunProgram({}, fromKeys.Path(), TypedEdits());
  EXPECT_EQ(keys.status, 0) << keys.errors;
  EXPECT_EQ(keys.errors, "");

  const FileTree expected = AfterAnImport(before, SnapshotTree(fromFile.Path()));
  EXPECT_NE(expected.at(kSave), before.at(kSave)) << "the import changed nothing";
  EXPECT_EQ(TreeDifferences(expected, SnapshotTree(fromPipe.Path())), "");
  EXPECT_EQ(ByteDifferences(fromFile.ReadFile(kSave), fromKeys.ReadFile(kSave), 0), "")
      << "the typed edits left another save than the import";
  EXPECT_EQ(TreeDifferences(expected, SnapshotTree(fromKeys.Path())), "");
}

TEST(ScriptedExport, IsOneJsonDocumentForJqPrettyOrCompactWithLineFeedsOnly) {
  TempGameDirectory game;
  MakeDemoLikeGame(game);
  const FileTree before = SnapshotTree(game.Path());
  const std::string pretty = ExportSlotOne(game.Path());
  const std::string compact = ExportSlotOne(game.Path(), {"--compact"});
  TempGameDirectory work;
  work.WriteFile("pretty.json", pretty);
  work.WriteFile("compact.json", compact);

  EXPECT_EQ(pretty.find('\r'), std::string::npos) << "a line of the export ends in CR LF";
  EXPECT_EQ(compact.find('\r'), std::string::npos) << "the compact export holds a CR";
  EXPECT_GT(std::count(pretty.begin(), pretty.end(), '\n'), 1000);
  EXPECT_TRUE(compact.ends_with("}\n") && std::count(compact.begin(), compact.end(), '\n') == 1)
      << "the compact export is not one line:\n" << compact.substr(0, 2000);
  for (const char* document : {"pretty.json", "compact.json"}) {
    EXPECT_EQ(RunJq({"-e", ".format", document}, work.Path()), "\"brimlo-save\"\n") << document;
    EXPECT_EQ(RunJq({"-c", "-e", "[.version, .slot, .save_name, .player.name, (.items | length), (.monsters | length)]",
                     document},
                    work.Path()),
              "[1,1,\"Before the Mages Guild\",\"Lyra Venn\",46,5]\n")
        << document;
  }
  EXPECT_EQ(RunJq({"-S", ".", "compact.json"}, work.Path()), RunJq({"-S", ".", "pretty.json"}, work.Path()))
      << "the two layouts hold different documents";
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game.Path())), "") << "the export wrote into the game";
}

// An export into a pipe whose reader has gone: the POSIX program ends by
// SIGPIPE, as the other programs of a pipeline do; the Windows program, for
// which there is no such signal, with runtime error 101 and the reason a
// POSIX system gives. The game is not touched either way.
TEST(ScriptedExport, IntoAPipeThatNobodyReadsEndsTheProgram) {
  TempGameDirectory game;
  MakeDemoLikeGame(game);
  const FileTree before = SnapshotTree(game.Path());
  PipedProgram program({"export", "--slot", "1"}, {game.Path()});
  program.CloseOutput();
  const ProgramRun run = program.Finish();
  if (TestingWindowsProgram()) {
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.errors, "Runtime error 101 at writing to standard output (Broken pipe).\n");
  } else {
    EXPECT_EQ(run.status, 128 + SIGPIPE);
    EXPECT_EQ(run.errors, "");
  }
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game.Path())), "");
}

// On a terminal (a console on Windows) the document reads as it does in a
// file: a save name and a class beyond ASCII as their characters. A save
// with the player alone keeps the document within the pane.
TEST(ScriptedExport, OnATerminalShowsTheDocumentAsInAFile) {
  TempGameDirectory game;
  brimlo::test::SaveRecipe recipe;
  recipe.targetSize = 64 * 1024;
  recipe.ownedItems = 0;
  recipe.shelfItems = 0;
  recipe.monsters = 0;
  recipe.player.className = "Caf\x82 \x94";  // "Café ö" in the DOS code page
  game.WriteFile("SAVE0/SAVENAME.TXT", std::string("Caf\x82 \x94\0", 7));
  game.WriteFile(kSave, brimlo::test::GenerateSave(recipe).bytes);
  const std::string document = ExportSlotOne(game.Path());
  ASSERT_NE(document.find("\"save_name\": \"Caf\xC3\xA9 \xC3\xB6\",\n"), std::string::npos) << document;
  ASSERT_NE(document.find("\"class_name\": \"Caf\xC3\xA9 \xC3\xB6\",\n"), std::string::npos) << document;
  const std::vector<Line> lines = LinesOf(document);
  constexpr int kRows = 200;
  ASSERT_LT(lines.size(), static_cast<std::size_t>(kRows));

  TmuxSession session(game.Path(), kRows, {}, {"export", "--slot", "1"});
  EXPECT_EQ(session.WaitForExit(), 0);
  ExpectPaneAfterExit(session, kRows, lines);
  ExpectTerminalRestored(session);
}

// ---------------------------------------------------------------------------
// Commands that write nothing: the document is slot 1's export edited by a
// jq filter, given as DOCUMENT.

struct QuietCase {
  const char* name;
  std::string filter;
  std::vector<std::string> arguments;  // "DOCUMENT" stands for the edited document's path
  int status;
  std::string output;
  std::string errors;
};

void PrintTo(const QuietCase& c, std::ostream* out) { *out << c.name; }

class ScriptedQuietCommand : public ::testing::TestWithParam<QuietCase> {};

TEST_P(ScriptedQuietCommand, TellsWhatItWouldDoAndLeavesTheGameAsItWas) {
  const QuietCase& param = GetParam();
  TempGameDirectory game;
  MakeDemoLikeGame(game);
  const FileTree before = SnapshotTree(game.Path());
  TempGameDirectory work;
  work.WriteFile("export.json", ExportSlotOne(game.Path()));
  work.WriteFile("document.json", RunJq({param.filter, "export.json"}, work.Path()));
  std::vector<std::string> arguments = param.arguments;
  std::replace(arguments.begin(), arguments.end(), std::string("DOCUMENT"), work.Path() + "document.json");

  const ProgramRun run = RunProgram(arguments, game.Path());
  EXPECT_EQ(run.status, param.status);
  EXPECT_EQ(run.output, param.output);
  EXPECT_EQ(run.errors, param.errors);
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(game.Path())), "");
}

const std::string kRefused = "brimlo: the document was refused ";
const std::string kNothingChanged = "brimlo: the document changes nothing; \"" + kSave + "\" was not written\n";
const std::string kNoSlotSix = "brimlo: slot 6 holds no save: \"save5/savetree.dat\" is missing or is not a file\n";

INSTANTIATE_TEST_SUITE_P(
    Commands, ScriptedQuietCommand,
    ::testing::Values(
        QuietCase{"QualityBeyondItsField", ".items[2].quality = 70000", {"import", "--slot", "1", "DOCUMENT"}, 1, "",
                  kRefused + "(1 problem); nothing was written\n  items[2].quality: 70000 is outside 0 to 65535\n"},
        // One bad value refuses the good ones with it.
        QuietCase{"GoodAndBadValues", ".player.gold = 5000 | .items[2].quality = 70000 | .monsters[0].name = \"\"",
                  {"import", "--no-backup", "--slot", "1", "DOCUMENT"}, 1, "",
                  kRefused + "(2 problems); nothing was written\n"
                             "  items[2].quality: 70000 is outside 0 to 65535\n"
                             "  monsters[0].name: a name may not be empty\n"},
        QuietCase{"AnotherSlot", ".", {"import", "--slot", "2", "DOCUMENT"}, 1, "",
                  kRefused + "(1 problem); nothing was written\n  slot: 1 is not the slot imported into (2)\n"},
        QuietCase{"DryRun", ".player.gold = 5000 | .items[0].name = \"Dawn Blade\"",
                  {"import", "--slot", "1", "--dry-run", "DOCUMENT"}, 0,
                  "player.gold: 4812 -> 5000\nitems[0].name: \"Elven Broadsword\" -> \"Dawn Blade\"\n",
                  "brimlo: dry run: 2 fields of 2 records would change; nothing was written\n"},
        QuietCase{"TheExportAsItIs", ".", {"import", "--slot", "1", "DOCUMENT"}, 0, "", kNothingChanged},
        // Names shown for reading are not fields.
        QuietCase{"OnlyTextsForReading", ".items[0].material_text = \"Glass\" | .player.race_text = \"Elf\"",
                  {"import", "--slot", "1", "DOCUMENT"}, 0, "", kNothingChanged},
        QuietCase{"IntoASlotWithoutASave", ".", {"import", "--slot", "6", "DOCUMENT"}, 1, "", kNoSlotSix},
        QuietCase{"ADirectoryForTheDocument", ".", {"import", "--slot", "1", "SAVE0"}, 5, "",
                  "Runtime error 5 at ReadDocument of \"SAVE0\", byte 0 (not a regular file; give - to read "
                  "standard input).\n"},
        QuietCase{"ExportOfASlotWithoutASave", ".", {"export", "--slot", "6"}, 1, "", kNoSlotSix}),
    [](const ::testing::TestParamInfo<QuietCase>& caseInfo) { return std::string(caseInfo.param.name); });

// ---------------------------------------------------------------------------
// Paths beyond ASCII, which the Windows program gets from its wide command
// line: a document with CR LF line ends (as a Windows editor saves it) in a
// folder of Cyrillic name, the game directory named as in the test of both
// programs.

TEST(ScriptedPaths, ADocumentAndAGameDirectoryBeyondAsciiAreFoundAndNamed) {
  const std::string gameName = "S\xC3\xA4ve \xCE\xA9 \xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0";  // "Säve Ω игра"
  // The folder "Документы".
  const std::string folder = "\xD0\x94\xD0\xBE\xD0\xBA\xD1\x83\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x82\xD1\x8B";
  const std::string document = folder + "/\xC3\xA9" "dition \xCE\xA9.json";  // ".../édition Ω.json"
  TempGameDirectory root;
  {
    TempGameDirectory demo;
    MakeDemoLikeGame(demo);
    fs::copy(demo.Path(), root.Path() + gameName, fs::copy_options::recursive);
  }
  root.WriteFile("export.json", ExportSlotOne(root.Path(), {gameName}));
  std::string edited;
  for (const char c : RunJq({".player.gold = 5000", "export.json"}, root.Path())) {
    if (c == '\n') edited += '\r';
    edited += c;
  }
  root.WriteFile(document, edited);

  const ProgramRun run = RunProgram({"import", "--slot", "1", document, gameName}, root.Path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "player.gold: 4812 -> 5000\nbrimlo: 1 field of 1 record changed in \"" + gameName + "/" +
                            kSave + "\"; its backup is \"" + gameName + "/" + kBackup + "\"\n");
  root.WriteFile("export.json", ExportSlotOne(root.Path(), {gameName}));
  EXPECT_EQ(RunJq({".player.gold", "export.json"}, root.Path()), "5000\n");

  const std::string missing = folder + "/manquant \xC3\xA9.json";  // "manquant é.json"
  const ProgramRun refused = RunProgram({"import", "--slot", "1", missing, gameName}, root.Path());
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(refused.errors.starts_with("Runtime error 2 at Open of \"" + missing + "\" (") &&
              refused.errors.ends_with(").\n"))
      << refused.errors;
}

}  // namespace
}  // namespace brimlo::e2e
