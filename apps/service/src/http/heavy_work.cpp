/*
 * Runs jobs on a thread pool, with an atomic count bounding those queued but not yet started.
 */
#include "http/heavy_work.hpp"

#include <boost/asio/post.hpp>
#include <utility>

namespace corvane::service::http {

HeavyWork::HeavyWork(unsigned threads, std::size_t most_waiting)
    : threads_(threads), most_waiting_(most_waiting), pool_(threads) {}

bool HeavyWork::offer(std::move_only_function<void()> job) {
  if (waiting_.fetch_add(1) >= most_waiting_) {
    --waiting_;
    return false;
  }
  boost::asio::post(pool_, [this, job = std::move(job)]() mutable {
    // Lowered before the job runs, so running jobs take no room in the queue.
    --waiting_;
    job();
  });
  return true;
}

void HeavyWork::stop() {
  pool_.stop();
  pool_.join();
}

}  // namespace corvane::service::http
