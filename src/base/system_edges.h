#pragma once
// Where the program meets its system: the arguments it was given and the
// standard streams it prints on.
#include <string>
#include <string_view>
#include <vector>

namespace brimlo {

/// The program's arguments after its name, as UTF-8: argv's own on a POSIX
/// system; on Windows those of the wide command line, as the system split
/// it, so that a name in any script arrives whole.
std::vector<std::string> ProgramArguments(int argc, char** argv);

/// Readies the standard streams for the program's bytes: on Windows in
/// binary mode, so that a "\n" goes out as itself, not as CR LF, and what
/// is printed is byte for byte what a POSIX system prints. Nothing to do on
/// a POSIX system.
void PrepareStandardStreams();

/// Prints text, UTF-8, as all that a command prints on standard output (the
/// usage, the version, a document), and is done with it, so that a failure
/// only a close would report counts too. As its bytes, but on a Windows
/// console as the characters they encode, as PrintError does. Returns 0
/// when all of it was taken, else why not, as an errno value: on Windows
/// the one a POSIX system gives for the same failure (EPIPE for a pipe that
/// nobody reads any more, ENOSPC for a full disk).
int PrintOutput(const std::string& text);

/// Prints a part of what a command prints on standard output, as
/// PrintOutput does, but leaves the stream open for the parts after it;
/// PrintOutput then prints the last (which may be empty) and is done.
/// Each part is whole UTF-8. Returns 0, or why not as PrintOutput does.
int PrintOutputPart(std::string_view text);

/// Prints text, UTF-8, on standard error and flushes it: as its bytes, but
/// on a Windows console (which shows bytes in its own code page, not as
/// UTF-8) as the characters they encode, so a path beyond ASCII reads as
/// the system gave it.
void PrintError(const std::string& text);

}  // namespace brimlo
