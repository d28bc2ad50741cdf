#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/net/files/byte_stream.h"
#include "core/net/files/file_io_pool.h"
#include "core/runtime/clock.h"

namespace kestrow {

// A received file on its way: its locked partial file in the destination and the target folder held
// open. Dropping it before the file is complete removes the partial file.
class FileReservation;
class FolderCache;
class ChunkBuffers;
struct ReservationRequest;

// Where one received file goes, as chosen by digestFilePathAndPrepareDirectory.
struct SaveTarget {
  // The full path the file would get if it were complete now. The name is claimed only at completion
  // (the first free one then), so the path saveFile returns is the one that counts.
  std::string path;
  std::optional<std::string> documentUri;  // always none on this platform
  std::string fileName;                    // base name of `path`
  std::shared_ptr<FileReservation> reservation;
  // Set instead of `reservation` by deferredTarget: saveFile makes the reservation in the job that
  // writes the first chunk, so a small file costs one trip to the file pool.
  std::function<std::shared_ptr<FileReservation>()> prepare;
};

struct SaveStats {
  std::uint64_t bytes = 0;
  std::string path;  // where the complete file is
};

struct FileSaverOptions {
  // Two buffers of this size take turns (one filled from the network while the other is written):
  // small enough that both stay in the processor's cache, which doubled the rate of 1 MiB buffers.
  std::size_t chunkSize = 128 * 1024;
  std::chrono::milliseconds progressInterval{100};
  // Writes into the page cache run on the loop itself, as a web server writes its uploads: handing
  // each chunk to the file pool and back cost more than the copy. A step slower than the limit (a
  // disk that makes writers wait) sends every write to the pool for a while, so the loop never waits
  // on a slow disk for long.
  std::chrono::milliseconds inlineWriteLimit{8};
  std::chrono::milliseconds poolAfterSlowWrite{5000};
  std::size_t maxFolderDepth = 32;
  int maxNumberedNames = 10'000;
  // Files on their way have no name at all where the filesystem allows it (see FileSaver); off, they
  // always take the hidden partial name.
  bool unnamedPartialFiles = true;
  // How long the folders of a file stay open for the files after it (zero: opened for each file);
  // they are let go when it is over, whether another file comes or not.
  std::chrono::milliseconds keepFoldersOpen{1000};
};

// Saves received files under a destination folder. A peer's name never leaves the folder: every
// segment is cleaned, folders inside the destination are never followed when they are links, and
// names are taken exclusively (never overwriting anything). Data goes to a file with no name in the
// target folder (O_TMPFILE) or, where the filesystem has none, to a hidden partial file in the
// destination (".kestrow-<uuid>.part"); it takes its free name only when complete, so a name never
// shows an empty or partial file, even after a crash; the partial files an earlier run left behind are
// removed the first time a destination is used. digestFilePathAndPrepareDirectory works on the file I/O
// pool; the writes of a file (with a deferred target's folders) run on the loop while they are quick,
// else on the pool (see inlineWriteLimit).
class FileSaver {
 public:
  static constexpr std::size_t maxNameBytes = 255;

  FileSaver(FileIoPool& pool, const Clock& clock = Clock::system(), FileSaverOptions options = {});

  // Creates the folders named in `fileName` ("a/b/c.txt") under the destination and the partial file.
  // `createdDirectories` belongs to storage-access destinations of other platforms and is not used
  // here. Throws when the folder cannot be made or opened (also when a segment is a link).
  boost::asio::awaitable<SaveTarget> digestFilePathAndPrepareDirectory(
      const std::set<std::string>& createdDirectories, std::string fileName,
      std::string destinationDirectory);

  // The same target without touching the disk yet: the folders and the partial file are made by
  // saveFile together with the first write. Throws at once for names nested too deep; folder errors
  // come from saveFile.
  SaveTarget deferredTarget(std::string fileName, std::string destinationDirectory);

  // Streams `stream` into the target, reporting the bytes written at most once per progress interval
  // and once at the end, then gives the file the first free one of its names: the cleaned name, else
  // its numbered forms (-2, -3, ...). On any failure (also when no name is free) the partial file is
  // removed and the failure is rethrown.
  boost::asio::awaitable<SaveStats> saveFile(SaveTarget target, ByteStream& stream,
                                             std::function<void(std::uint64_t written)> onProgress);

  // Takes the file that saveFile just completed at `path` away again, for one whose transfer ended
  // while it took its name. Never throws: a file that cannot be removed is named in the log.
  boost::asio::awaitable<void> withdraw(std::string path);

  // A single name made legal: control characters, directional overrides and isolates, "/" and ":"
  // become "_"; empty, "." and ".." become "untitled"; at most maxNameBytes bytes, cut on a character
  // boundary before a short extension, which stays; a name of the partial files pattern starts with
  // "_" instead of its dot.
  static std::string legalFileName(std::string_view name);
  // The folder segments of an offered name (all but the last "/"-segment), cleaned; empty, "." and
  // ".." segments dropped. Throws when more than `maxDepth` remain.
  static std::vector<std::string> folderSegments(std::string_view offeredName, std::size_t maxDepth);
  // An offered name ("a/b/c.txt") as it is saved, before any numbering: its folder segments and its
  // own name made legal, joined by "/". What the history and the progress show of a received file, so
  // they never show a name turned around that the file manager shows the right way.
  static std::string savedName(std::string_view offeredName);
  // The n-th candidate name for a legal name (n = 1 is the name itself), kept within maxNameBytes.
  static std::string candidateName(const std::string& legalName, int n);

 private:
  // What making a file's place needs, from its offered name; marks the destination as swept.
  ReservationRequest reservationRequest(const std::string& fileName, std::string destinationDirectory);
  bool writesInline() const;
  // Runs one step of a save on the loop; a slow one moves the steps after it to the pool for a while.
  void runInline(const std::function<void()>& step);

  FileIoPool& _pool;
  const Clock& _clock;
  FileSaverOptions _options;
  std::chrono::steady_clock::time_point _poolUntil{};
  std::set<std::string> _sweptDestinations;
  std::shared_ptr<FolderCache> _folders;
  std::shared_ptr<ChunkBuffers> _buffers;
};

}  // namespace kestrow
