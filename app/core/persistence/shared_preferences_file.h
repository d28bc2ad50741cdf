#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "core/persistence/preference_backing_store.h"
#include "core/runtime/clock.h"

namespace kestrow {

// A backing store on one JSON object file, kept whole in memory and rewritten atomically (with
// fsyncs) after every change, or, once `storeChangesEvery` is set, once per burst of changes. A copy
// of the file as read whole at the start is kept beside it (".last-good") before the run's first
// change, or of the content once the start's own writes are done (keepCurrentAsGoodCopy): a file
// damaged later gives back what it still holds and the copy the rest, so that the device's id,
// consent, quick save and the other settings are not lost with it. Members
// that are not preference values (written by hand, or by a newer version) are kept as they are.
// A burst's write runs on a thread of the store's own: the file holds the histories, and writing it
// (hundreds of kilobytes, two fsyncs) took the loop 5 to 20 ms every period of a busy transfer.
// Only the newest content waits for that thread; `flush` and the destructor wait for it and write
// what is left, so nothing set is lost.
class SharedPreferencesFile : public PreferenceBackingStore {
 public:
  // Writes one whole content to the file; called on the store's own thread for write-behinds.
  using FileWriter = std::function<void(const std::filesystem::path& file, const std::string& content)>;

  // `writer` replaces the atomic file write (tests count writes through it); without one the content
  // is encoded straight into the file.
  explicit SharedPreferencesFile(std::filesystem::path file, bool beautify = false,
                                 const Clock& clock = Clock::system(), FileWriter writer = {});
  // Stores what a write-behind still holds: nothing set is lost when the store goes first.
  ~SharedPreferencesFile() override;
  SharedPreferencesFile(const SharedPreferencesFile&) = delete;
  SharedPreferencesFile& operator=(const SharedPreferencesFile&) = delete;

  // Keys (as stored) whose values have moved out of this file: no copy of the file keeps them, and a
  // recovery never brings them back. Set before the first read.
  void keepOutOfCopies(std::set<std::string> keys) { _keptOut = std::move(keys); }

  const std::filesystem::path& file() const { return _file; }
  bool beautify() const { return _beautify; }
  bool exists() const;

  std::map<std::string, PreferenceValue> getAll() override;
  // Whether the file has the member `key`, whatever its value; and that value as JSON text ("" when
  // there is none).
  bool hasMember(const std::string& key) { return cache().contains(key); }
  std::string memberText(const std::string& key) { return hasMember(key) ? cache()[key].dump() : ""; }
  void setValue(const std::string& key, const PreferenceValue& value) override;
  void remove(const std::string& key) override;
  void storeChangesEvery(Scheduler scheduler, std::chrono::milliseconds delay) override;
  void flush() override;
  // Waits until the writer thread has written everything handed to it.
  void waitForWrites();
  // Makes the content as it is now the last good copy (when it differs): called once the writes of a
  // start are done, so that what the start wrote (the device's id, at the first start) survives a
  // file damaged later, even in a run that changes nothing more. The run's next change keeps this copy.
  void keepCurrentAsGoodCopy();

 private:
  void storeLater();
  // Hands the current content to the writer thread; a content still waiting there is replaced.
  void writeBehind();
  void waitForWriter();
  void runWriter();
  nlohmann::ordered_json& cache();
  nlohmann::ordered_json load();
  // A damaged file (or one that cannot be read, `text` none) is moved aside; the store goes on with
  // the last good copy, overlaid with every member the damaged text still holds whole, and says in
  // the log what was lost.
  nlohmann::ordered_json recover(const std::optional<std::string>& text, const std::string& reason);
  std::filesystem::path goodCopy() const;
  void keepGoodCopy();
  // The text without the members kept out of copies (as it is when it holds none).
  std::string withoutKeptOut(const std::string& text) const;
  // A copy written before the members were kept out of it loses them now.
  void scrubGoodCopy();
  std::filesystem::path moveAside(const std::string& reason);
  void write(const nlohmann::ordered_json& content);

  std::filesystem::path _file;
  bool _beautify;
  FileWriter _writeFile;
  const Clock& _clock;
  std::optional<nlohmann::ordered_json> _cache;
  // The text read whole at the start, until the first change keeps it as the good copy.
  std::optional<std::string> _goodText;
  std::set<std::string> _keptOut;
  Scheduler _scheduler;
  std::chrono::milliseconds _delay{0};
  bool _pending = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

  std::thread _writer;
  std::mutex _writerMutex;
  std::condition_variable _writerWake;
  std::shared_ptr<const nlohmann::ordered_json> _waiting;  // the next content for the writer
  bool _writing = false;
  bool _stopWriter = false;
};

}  // namespace kestrow
