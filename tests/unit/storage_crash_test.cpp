// Kills a process that keeps rewriting one recovery record at random moments, and checks after
// every kill that the record holds one whole value (the last one written or the one being
// written), and that nothing but temporary files is left beside it.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>

#include "support/command_runner.h"

namespace {

namespace fs = std::filesystem;
using quill::storage::StorageLocation;
using quill::storage::testing::CommandRunner;

const std::string kKey = "quillmarket.broadcast.v1.4663.0x00112233445566778899aabbccddeeff00112233";

// Large enough that a write takes several system calls; every byte depends on the sequence number,
// so a torn or mixed record cannot pass as whole.
std::string record_value(long sequence) {
  // Example: sequence 27 gives the header {"sequence":27,"fill":" followed by 60,000 copies of 'b'
  // ('a' + 27 % 26), then "}.
  std::string value = "{\"sequence\":" + std::to_string(sequence) + ",\"fill\":\"";
  const char fill = static_cast<char>('a' + sequence % 26);
  value.append(60'000, fill);
  value += "\"}";
  return value;
}

// Returns the sequence only if the whole record equals what record_value builds for it. A cut-off
// record, or a header from one write with fill from another, gives -1.
long sequence_of(const std::string& record) {
  long sequence = -1;
  // If the header has no number, -1 is returned without building a value to compare.
  if (std::sscanf(record.c_str(), "{\"sequence\":%ld,", &sequence) != 1) return -1;
  return record == record_value(sequence) ? sequence : -1;
}

// Runs in the forked child. It sends "b N" on the pipe before each set and "d N" after it, so the
// parent can tell whether the kill came during a write. It calls _exit rather than exit so the
// child runs none of the parent's exit handlers. Code 3 means a failed pipe write and 4 a failed
// set, and either one shows up in the parent as a stop without a signal.
[[noreturn]] void write_forever(const StorageLocation& where, long first, int report) {
  CommandRunner storage(where);
  for (long sequence = first;; ++sequence) {
    std::string begun = "b " + std::to_string(sequence) + "\n";
    if (write(report, begun.data(), begun.size()) < 0) _exit(3);
    if (!storage.set(kKey, record_value(sequence))) _exit(4);
    std::string done = "d " + std::to_string(sequence) + "\n";
    if (write(report, done.data(), done.size()) < 0) _exit(3);
  }
}

// The last sequence seen for each kind of report; -1 means none arrived.
struct Progress {
  long last_begun = -1;
  long last_done = -1;
};

// Reads until end of file. That comes once the killed writer's end is closed, because the parent
// already closed its own write end. Each "kind sequence" pair overwrites its field, so the last
// one of each kind wins. Example: "b 4\nd 4\nb 5\n" gives last_begun 5 and last_done 4.
Progress read_progress(int from) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(from, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  Progress progress;
  std::istringstream lines(text);
  char kind;
  long sequence;
  while (lines >> kind >> sequence)
    (kind == 'b' ? progress.last_begun : progress.last_done) = sequence;
  return progress;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

int main(int argc, char** argv) {
  // atoi returns 0 for text that is not a number, which runs no trials.
  const int trials = argc > 1 ? std::atoi(argv[1]) : 600;
  // mkdtemp replaces the XXXXXX in place, so it is given the string's own writable buffer.
  std::string pattern = (fs::temp_directory_path() / "storage-crash-XXXXXX").string();
  const fs::path root = mkdtemp(pattern.data());
  const StorageLocation where{root / "com.quillmarket.desktop", "com.quillmarket.desktop"};
  const fs::path recovery = where.data_directory / "recovery";
  const fs::path record = recovery / (kKey + ".json");
  // regex_match must match the whole name: ".tmp" and exactly six letters or digits.
  const std::regex temporary_name(R"(\.tmp[A-Za-z0-9]{6})");
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(0, 12'000);

  long committed = -1;  // the last sequence whose write was reported done
  long next = 0;
  int mid_write = 0;
  int failures = 0;
  // The loop stops after the first trial that records a failure.
  for (int trial = 0; trial < trials && failures == 0; ++trial) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return 2;
    pid_t writer = fork();
    // kill(-1) would reach every process this one may signal.
    if (writer < 0) return 2;
    // write_forever never returns, so the child never reaches the parent's code below.
    if (writer == 0) {
      close(pipe_ends[0]);
      write_forever(where, next, pipe_ends[1]);
    }
    // The parent closes its write end here; otherwise read_progress would never see end of file.
    close(pipe_ends[1]);
    usleep(static_cast<useconds_t>(delay_us(random)));
    kill(writer, SIGKILL);
    int status = 0;
    // This reaps the killed child. Reports it sent before the kill are still buffered in the pipe.
    waitpid(writer, &status, 0);
    Progress progress = read_progress(pipe_ends[0]);
    close(pipe_ends[0]);
    if (!WIFSIGNALED(status)) {
      std::fprintf(stderr, "trial %d: the writer stopped by itself (status %d)\n", trial, status);
      ++failures;
      break;
    }
    // If no write finished in this trial, committed keeps its value from earlier trials.
    if (progress.last_done >= 0) committed = progress.last_done;
    // Example: last_begun 7 and last_done 6 means sequence 7 was being written when the kill came.
    const bool in_progress = progress.last_begun > progress.last_done;
    mid_write += in_progress;

    if (!fs::exists(record)) {
      if (committed >= 0) {
        std::fprintf(stderr, "trial %d: record missing after %ld was written\n", trial, committed);
        ++failures;
      }
    } else {
      long found = sequence_of(read_file(record));
      // A write cut short may already have replaced the file before its "d" report went out. So
      // with last_done 6 and last_begun 7, both 6 and 7 pass.
      bool expected = found == committed || (in_progress && found == progress.last_begun);
      if (!expected) {
        std::fprintf(stderr, "trial %d: record holds %ld, expected %ld or %ld\n", trial, found,
                     committed, in_progress ? progress.last_begun : committed);
        ++failures;
      }
      // If the in-flight value landed, it counts as committed, so later trials expect it.
      if (found == progress.last_begun) committed = found;
    }
    if (fs::exists(recovery)) {
      for (const auto& entry : fs::directory_iterator(recovery)) {
        const std::string name = entry.path().filename();
        if (name != record.filename() && !std::regex_match(name, temporary_name)) {
          std::fprintf(stderr, "trial %d: stray file %s\n", trial, name.c_str());
          ++failures;
        }
      }
    }
    // Each trial starts past every sequence already begun or committed. Example: last_begun 7 and
    // committed 6 give next = 8.
    next = std::max(progress.last_begun, committed) + 1;
  }

  std::printf("crash trials: %d, killed during a write: %d, last sequence committed: %ld\n", trials,
              mid_write, committed);
  fs::remove_all(root);
  return failures == 0 ? 0 : 1;
}
