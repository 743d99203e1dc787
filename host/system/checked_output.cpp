#include "checked_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <streambuf>

#include "output_file.h"

namespace zda::dump {

namespace {

int firstError = 0;                         // errno of the first failed write, 0 while none failed
std::unique_ptr<ReplacingFile> redirected;  // the file of -o, once opened
bool abandoned = false;                     // the run failed after it began to write

std::FILE* Target() {
  return redirected ? redirected->Stream() : stdout;
}

void Remember(int error) {
  if (firstError == 0) firstError = error != 0 ? error : EIO;
}

void WriteBytes(std::string_view bytes) {
  if (bytes.empty()) return;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), Target()) != bytes.size()) Remember(errno);
}

// Collects a view's small pieces and hands them on in large writes.
class CheckedBuffer : public std::streambuf {
 public:
  CheckedBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }

  void Drain() {
    WriteBytes(std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())));
    setp(buffer_, buffer_ + sizeof buffer_);
  }

 protected:
  int_type overflow(int_type character) override {
    Drain();
    if (traits_type::eq_int_type(character, traits_type::eof())) return traits_type::not_eof(0);
    *pptr() = traits_type::to_char_type(character);
    pbump(1);
    return character;
  }

  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    if (count > epptr() - pptr()) {
      Drain();
      if (count >= epptr() - pptr()) {
        WriteBytes(std::string_view(bytes, static_cast<std::size_t>(count)));
        return count;
      }
    }
    std::memcpy(pptr(), bytes, static_cast<std::size_t>(count));
    pbump(static_cast<int>(count));
    return count;
  }

  int sync() override {
    Drain();
    return 0;
  }

 private:
  char buffer_[64 * 1024];
};

CheckedBuffer& Buffer() {
  static CheckedBuffer buffer;
  return buffer;
}

}  // namespace

bool RedirectOutput(const std::filesystem::path& file, std::string* reason) {
  redirected = ReplacingFile::Open(file, reason);
  return redirected != nullptr;
}

bool OutputRedirected() {
  return redirected != nullptr;
}

void WriteOut(std::string_view bytes) {
  Buffer().Drain();
  WriteBytes(bytes);
}

std::ostream& CheckedOut() {
  static std::ostream stream(&Buffer());
  return stream;
}

void FlushOutput() {
  Buffer().Drain();
  std::fflush(Target());
}

void AbandonOutput() {
  abandoned = true;
}

bool FinishOutput(std::string* reason) {
  Buffer().Drain();
  for (std::FILE* stream : {stdout, Target()}) {
    errno = 0;
    if (std::fflush(stream) != 0) Remember(errno);
    // A failure of a write that went unseen (the buffer flushed by another call) is still marked.
    if (std::ferror(stream) != 0) Remember(errno);
  }
  // The file of -o takes the place of what the name held only when every byte was written.
  if (redirected) {
    const std::unique_ptr<ReplacingFile> file = std::move(redirected);
    if (firstError == 0 && !abandoned) return file->Commit(reason);
    file->Discard();
    if (abandoned && firstError == 0) return true;
  }
  if (firstError == 0) return true;
  *reason = std::strerror(firstError);
  return false;
}

}  // namespace zda::dump
