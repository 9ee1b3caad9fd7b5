#pragma once

#include <atomic>
#include <boost/asio/thread_pool.hpp>
#include <cstddef>
#include <functional>

namespace corvane::service::http {

// The threads that answer the requests whose work takes much CPU and memory, such as a password
// hash, so that those never hold up the network threads and the requests behind them. A bounded
// number of jobs may wait; beyond that the pool takes no more until it catches up.
class HeavyWork {
 public:
  HeavyWork(unsigned threads, std::size_t most_waiting);

  HeavyWork(const HeavyWork&) = delete;
  HeavyWork& operator=(const HeavyWork&) = delete;

  // Queues `job` for one of the threads; false, with `job` dropped, when `most_waiting` jobs wait
  // already. Callable from any thread.
  bool offer(std::move_only_function<void()> job);

  // How many jobs wait for a thread.
  std::size_t waiting() const { return waiting_.load(); }
  unsigned threads() const { return threads_; }
  std::size_t most_waiting() const { return most_waiting_; }

  // Lets the jobs that run finish, drops those that wait and ends the threads.
  void stop();

 private:
  unsigned threads_;
  std::size_t most_waiting_;
  std::atomic<std::size_t> waiting_{0};
  boost::asio::thread_pool pool_;
};

}  // namespace corvane::service::http
