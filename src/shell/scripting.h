#pragma once
// The commands for scripts: "brimlo export" writes a slot's save as a JSON
// document, "brimlo import" changes the save to match one.
#include <string>

#include "savefile/host.h"
#include "shell/save_document.h"

namespace brimlo {

/// The exit status of an import refused for its document (nothing was
/// written), and of a command whose slot holds no save or no player.
inline constexpr int kRefusedExitStatus = 1;

/// What the command line chose for an export or import.
struct ScriptOptions {
  /// The game directory as a host path ending in '/' (see
  /// GivenGameDirectory); empty for the current directory.
  std::string gameDirectory;
  /// 1 to 6, as the slot list numbers the slots.
  int slot = 1;
  /// Export: the document on one line.
  bool compact = false;
  /// Import: tell what would change, and write nothing.
  bool dryRun = false;
  /// Import: copy the save to SAVETREE.BAK before its first write.
  bool backUp = true;
};

/// What a command prints, and its exit status.
struct ScriptResult {
  int status = 0;
  std::string output;  // for standard output
  std::string errors;  // for standard error
};

/// The slot's save as a document, given to write a part at a time. A slot
/// without a save or without a player is refused (nothing is written); a
/// failing host call throws RuntimeError, as write may.
ScriptResult RunExport(const Host& host, const ScriptOptions& options, const DocumentSink& write);
/// The same, the document in output.
ScriptResult RunExport(const Host& host, const ScriptOptions& options);

/// Reads `document` into the slot's save. A document with any problem is
/// refused (each problem, up to 20, in errors), and nothing is written.
/// Otherwise each change is told, one line a field ("player.gold: 120 ->
/// 5000"): on a dry run in output, with nothing written; else in errors,
/// after the changed records were stored (the save backed up first, unless
/// options.backUp is false), with a summary. A failing host call throws
/// RuntimeError.
ScriptResult RunImport(const Host& host, const ScriptOptions& options, const std::string& document);

/// The document a path names, "-" for standard input, read whole. A file
/// that cannot be read throws RuntimeError.
std::string ReadDocument(const Host& host, const std::string& path);

}  // namespace brimlo
