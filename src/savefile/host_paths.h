#pragma once
// Where the game's slot directories and files are on the host. Each host
// call here is made again while a signal interrupts it; only "no such file"
// (ENOENT, or ENOTDIR for a file where a directory on the way should be)
// means that nothing has a name, and any other failure ends the run with
// its code, naming the operation and the path.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "savefile/host.h"

namespace brimlo {

/// Whether two names are the same but for the case of A-Z.
bool SameIgnoringCase(std::string_view a, std::string_view b);

/// A game directory given on the command line as a host path ending in '/'
/// (a relative one stays relative to the current directory; on Windows one
/// that ends in '\' keeps it as its separator). One that does not
/// name a directory fails with code 3 (path not found), any other failure
/// of its stat with its code; both at "Open of the game directory "DIR" (...)".
std::string GivenGameDirectory(const Host& host, const std::string& argument);

/// The names of the entries of the directory ("" for the current one),
/// none when there is no such directory. A directory that cannot be read
/// fails at "ReadDirectory of "DIR", byte 0 (...)".
std::vector<std::string> DirectoryNames(const Host& host, const std::string& directory);

/// Of the names, the one that is `name` without regard to case ("SAVE2",
/// "save2" and "Save2" all match "save2"): an exact match wins, then the
/// first match in byte order; with no match, name itself.
std::string EntryNamed(const std::vector<std::string>& names, std::string_view name);

/// directory + the entry named `name` among the directory's names.
std::string ResolveEntry(const Host& host, const std::string& directory, std::string_view name);

/// The path of a file in slot directory "save<slot>" (slot 0 to 5), each
/// part found case-insensitively, e.g. SlotFilePath(host, dir, 2, "savetree.dat").
std::string SlotFilePath(const Host& host, const std::string& gameDirectory, int slot, std::string_view fileName);

/// True when path names an existing entry of any kind: a file of any kind
/// or a directory; false when nothing has that name. A stat that fails
/// otherwise fails at "Open of "PATH", byte 0 (...)".
bool FileExists(const Host& host, const std::string& path);

/// The save's display name in a slot's name file: its bytes up to the first
/// zero byte or the end of the file. The file is opened for reading only,
/// so one the user may not write is read all the same, and without waiting
/// on a FIFO; anything but a regular file fails with code 5 (access denied),
/// a host error with its code ("Open of "PATH", byte 0 (...)" or
/// "ReadByte of "PATH", byte N (...)"), a missing directory with code 3.
std::string ReadSaveName(const Host& host, const std::string& path);

enum class SaveFileCheck {
  kUsable,    // an existing regular file under 2 GiB
  kMissing,   // missing, or a directory, FIFO, socket or device
  kTooLarge,  // 2 GiB or more: positions in the file are signed 32-bit
};

/// The save-file test: only an existing regular file counts as a save. A
/// stat that fails but for "no such file" ends the run as in FileExists.
SaveFileCheck CheckSaveFile(const Host& host, const std::string& path);

}  // namespace brimlo
