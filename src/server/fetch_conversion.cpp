#include "fetch_conversion.hpp"

#include <fmt/format.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "fetched_message.hpp"
#include "mime/mail_item_from_fetch.hpp"

namespace tolvard {
namespace {

// Shown after the fetch's own prefix.
constexpr const char* kTooManyMessages = "服务器返回的邮件多于所请求的（超过 {} 封）";

// Raw bytes the reader may run ahead of the converter; beyond them it waits,
// so a fast server and a slow conversion do not pile messages up in memory.
constexpr std::size_t kMaxQueuedBytes = 32u << 20;

class Converter {
 public:
  Converter(std::string_view folder_key, std::size_t max_messages)
      : folder_key_(folder_key), max_messages_(max_messages), worker_([this] { run(); }) {}
  ~Converter() { close(); }

  Result<void> push(FetchedMessage message) {
    if (!message.message_text) return {};  // a flag update, or NIL: converts to nothing
    if (++messages_ > max_messages_) return fail(fmt::format(kTooManyMessages, max_messages_));
    const std::size_t size = message.message_text->size();
    std::unique_lock lock(mutex_);
    // The bytes of the message in conversion still count, so that beside a
    // large one only the message just read waits.
    room_.wait(lock, [&] { return queued_bytes_ == 0 || queued_bytes_ + size <= kMaxQueuedBytes; });
    queued_bytes_ += size;
    queue_.push_back(std::move(message));
    work_.notify_one();
    return {};
  }

  // Waits for the last conversion; a failure of the worker is raised here,
  // on the caller's thread.
  std::vector<MailItem> finish() {
    close();
    if (failure_) std::rethrow_exception(failure_);
    return std::move(items_);
  }

 private:
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    work_.notify_one();
    if (worker_.joinable()) worker_.join();
  }

  void run() {
    for (;;) {
      FetchedMessage message;
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [&] { return closed_ || !queue_.empty(); });
        if (queue_.empty()) return;
        message = std::move(queue_.front());
        queue_.pop_front();
      }
      const std::size_t size = message.message_text ? message.message_text->size() : 0;
      try {
        if (!failure_) {
          if (auto item = mail_item_from_fetch(message, folder_key_)) items_.push_back(std::move(*item));
        }
      } catch (...) {
        failure_ = std::current_exception();
      }
      message = {};  // its bytes go before the reader is let on
      {
        std::lock_guard lock(mutex_);
        queued_bytes_ -= size;
      }
      room_.notify_one();
    }
  }

  std::string_view folder_key_;
  const std::size_t max_messages_;
  std::size_t messages_ = 0;  // the reader's own
  std::mutex mutex_;
  std::condition_variable work_, room_;
  std::deque<FetchedMessage> queue_;
  std::size_t queued_bytes_ = 0;
  bool closed_ = false;
  std::vector<MailItem> items_;    // the worker's own until it is joined
  std::exception_ptr failure_;
  std::thread worker_;             // last: starts once the rest is in place
};

}  // namespace

Result<std::vector<MailItem>> fetch_and_convert(const FetchCall& fetch, std::string_view folder_key,
                                                std::size_t wanted) {
  Converter converter(folder_key, 2 * wanted + 16);
  auto done = fetch([&](imap::FetchResponse&& response) {
    return converter.push(to_fetched_message(std::move(response)));
  });
  if (!done) return fail(done.error());
  return converter.finish();
}

}  // namespace tolvard
