#include "shell/scripting.h"

#include <cerrno>
#include <cstdio>
#include <optional>

#include "base/runtime_error.h"
#include "savefile/host_paths.h"
#include "savefile/save.h"
#include "shell/save_document.h"

namespace brimlo {
namespace {

std::string Quoted(const std::string& path) {
  // Built a piece at a time: GCC 12 at -O3 warns, wrongly, of an overlap in "\"" + text + "\"".
  std::string quoted(1, '"');
  quoted += PrintableText(path);
  quoted += '"';
  return quoted;
}

std::string Counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A slot's save, opened and searched as start-up does, or why it cannot be.
struct OpenedSlot {
  std::optional<Save> save;
  std::optional<SaveRecords> records;
  std::string refusal;  // when there are no records: the message
};

OpenedSlot OpenSlot(const Host& host, const ScriptOptions& options) {
  OpenedSlot slot;
  const int directory = options.slot - 1;
  const std::string path = SlotFilePath(host, options.gameDirectory, directory, "savetree.dat");
  switch (CheckSaveFile(host, path)) {
    case SaveFileCheck::kUsable:
      break;
    case SaveFileCheck::kMissing:
      slot.refusal = "brimlo: slot " + std::to_string(options.slot) + " holds no save: " + Quoted(path) +
                     " is missing or is not a file\n";
      return slot;
    case SaveFileCheck::kTooLarge:
      slot.refusal = "brimlo: " + Quoted(path) + " is 2 GiB or larger, too large to be a save\n";
      return slot;
  }
  const std::string nameFile = SlotFilePath(host, options.gameDirectory, directory, "savename.txt");
  std::string saveName = FileExists(host, nameFile) ? ReadSaveName(host, nameFile) : std::string();

  Save& save = slot.save.emplace(path, host, options.backUp);
  const ScanProgress unseen = [](std::int32_t) {};
  std::optional<FoundPlayer> player = save.FindPlayer(unseen);
  if (!player) {
    slot.refusal = "brimlo: no player record was found in " + Quoted(path) + "\n";
    return slot;
  }
  // What the player's search found is kept for these: the file is read once.
  ItemList items = save.FindItems(unseen);
  MonsterList monsters = save.FindMonsters(unseen);
  slot.records = SaveRecords{options.slot, std::move(saveName), std::move(*player), std::move(items),
                             std::move(monsters)};
  return slot;
}

}  // namespace

ScriptResult RunExport(const Host& host, const ScriptOptions& options, const DocumentSink& write) {
  OpenedSlot slot = OpenSlot(host, options);
  if (!slot.records) return {kRefusedExitStatus, {}, slot.refusal};
  ExportDocument(*slot.records, options.compact, write);
  return {};
}

ScriptResult RunExport(const Host& host, const ScriptOptions& options) {
  std::string document;
  ScriptResult result = RunExport(host, options, [&document](std::string_view part) { document += part; });
  result.output = std::move(document);
  return result;
}

ScriptResult RunImport(const Host& host, const ScriptOptions& options, const std::string& document) {
  OpenedSlot slot = OpenSlot(host, options);
  if (!slot.records) return {kRefusedExitStatus, {}, slot.refusal};
  SaveRecords& records = *slot.records;
  const DocumentEdits edits = ApplyDocument(document, records);
  ScriptResult result;
  if (edits.problemCount > 0) {
    result.status = kRefusedExitStatus;
    result.errors = "brimlo: the document was refused (" + Counted(edits.problemCount, "problem", "problems") +
                    "); nothing was written\n";
    // A problem quotes the document, which may hold anything: it is made safe to print.
    for (const std::string& problem : edits.problems) result.errors += "  " + PrintableText(problem) + "\n";
    if (edits.problemCount > edits.problems.size()) {
      result.errors += "  and " + Counted(edits.problemCount - edits.problems.size(), "problem", "problems") +
                       " more\n";
    }
    return result;
  }
  std::string changes;
  for (const std::string& change : edits.changes) changes += change + "\n";
  const std::string what = Counted(edits.changes.size(), "field", "fields") + " of " +
                           Counted(edits.changedRecords, "record", "records");
  Save& save = *slot.save;
  if (options.dryRun) {
    result.output = std::move(changes);
    result.errors = "brimlo: dry run: " + what + " would change; nothing was written\n";
    return result;
  }
  if (edits.changes.empty()) {
    result.errors = "brimlo: the document changes nothing; " + Quoted(save.Path()) + " was not written\n";
    return result;
  }
  // In the order a session of the editors stores them: the items as their
  // editor is left, the monsters as theirs is, the player at the end.
  save.StoreChanged(records.items);
  save.StoreChanged(records.monsters);
  save.StoreChanged(records.player);
  result.errors = std::move(changes);
  result.errors += "brimlo: " + what + " changed in " + Quoted(save.Path()) +
                   (options.backUp ? "; its backup is " + Quoted(save.BackupPath()) : std::string("; no backup was made")) +
                   "\n";
  return result;
}

std::string ReadDocument(const Host& host, const std::string& path) {
  std::string text;
  if (path == "-") {
    char block[65536];
    for (;;) {
      const std::size_t got = std::fread(block, 1, sizeof block, stdin);
      text.append(block, got);
      if (got < sizeof block) break;
    }
    if (std::ferror(stdin)) {
      const int error = errno != 0 ? errno : EIO;
      FailRuntime(HostErrorCode(HostOperation::kRead, error),
                  "ReadDocument of standard input, byte " + std::to_string(text.size()) + " (" + HostErrorText(error) + ")");
    }
    return text;
  }
  const std::string notAFile = "not a regular file; give - to read standard input";
  const int fd = Retried([&] { return host.open(path.c_str(), OpenFor::kReading); });
  if (fd < 0) {
    const int error = errno;
    // Windows opens no directory: it is told as a directory opened and found to be no file.
    FileStatus named;
    if (Retried([&] { return host.stat(path.c_str(), named); }) == 0 && named.kind == FileKind::kDirectory) {
      FailRuntime(kAccessDenied, "ReadDocument of " + Quoted(path) + ", byte 0 (" + notAFile + ")");
    }
    FailRuntime(HostErrorCode(HostOperation::kOpen, error), "Open of " + Quoted(path) + " (" + HostErrorText(error) + ")");
  }
  const auto fail = [&](const std::string& why, int code) {
    host.close(fd);
    FailRuntime(code, "ReadDocument of " + Quoted(path) + ", byte " + std::to_string(text.size()) + " (" + why + ")");
  };
  FileStatus status;
  if (Retried([&] { return host.fstat(fd, status); }) != 0) {
    const int error = errno;
    fail(HostErrorText(error), HostErrorCode(HostOperation::kRead, error));
  }
  if (status.kind != FileKind::kRegular) fail(notAFile, kAccessDenied);
  // Read straight into a text of the file's size; a file that grows while
  // it is read is read to its end.
  std::size_t size = 0;
  text.resize(static_cast<std::size_t>(status.size) + 1);
  for (;;) {
    if (size == text.size()) text.resize(text.size() * 2);
    const ssize_t got = Retried([&] {
      return host.pread(fd, text.data() + size, text.size() - size, static_cast<std::int64_t>(size));
    });
    if (got < 0) {
      const int error = errno;
      text.resize(size);
      fail(HostErrorText(error), HostErrorCode(HostOperation::kRead, error));
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  text.resize(size);
  host.close(fd);
  return text;
}

}  // namespace brimlo
