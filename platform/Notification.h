#pragma once
// Listeners that attach to a notification and detach again, without replacing or chaining
// anyone else's: a dataset event's listeners (Dataset.h) and the data modules' display
// notices to windows (the `notices` of each data module). The views observing a dataset hold
// the same kind of attachment (Dataset::observe).
//
//   Attachment a = notice.attach([this] { ShowMineModelInStatus(); });  // detaches with `a`
//
// Listeners run in the order they attached. One that detaches while the notification runs is
// not called afterwards; one that attaches meanwhile is first called the next time. An
// exception from a listener ends the run and reaches the code that raised the notification.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quarnel {

namespace detail {

// What an Attachment needs to detach, whatever the listeners' arguments.
class ListenerSlots {
 public:
  virtual ~ListenerSlots() = default;
  virtual void detach(std::uint64_t id) = 0;
  // Whether the listener still listens.
  virtual bool holds(std::uint64_t id) const = 0;
};

// Listeners of one kind by their ids, in the order they attached: a notification's functions,
// the views observing a dataset. Each is held with whether it still listens, so that a run in
// progress, which holds the listeners of its start (now), calls none that detached meanwhile.
template <typename T>
class Listeners : public ListenerSlots {
 public:
  struct Live {
    T listener;
    bool detached;
  };
  struct Entry {
    std::uint64_t id;
    std::shared_ptr<Live> live;
  };

  std::uint64_t add(T listener) {
    entries_.push_back({++lastId_, std::make_shared<Live>(Live{std::move(listener), false})});
    return lastId_;
  }
  const std::vector<Entry>& entries() const { return entries_; }
  // The listeners of this moment, kept alive until the run ends even when one detaches.
  std::vector<std::shared_ptr<Live>> now() const {
    std::vector<std::shared_ptr<Live>> now;
    now.reserve(entries_.size());
    for (const Entry& e : entries_) now.push_back(e.live);
    return now;
  }
  void detach(std::uint64_t id) override {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->id != id) continue;
      it->live->detached = true;  // a run in progress still holds it: it must not call it
      entries_.erase(it);
      return;
    }
  }
  bool holds(std::uint64_t id) const override {
    for (const Entry& e : entries_)
      if (e.id == id) return true;
    return false;
  }

 private:
  std::vector<Entry> entries_;
  std::uint64_t lastId_ = 0;
};

}  // namespace detail

// A listener's place in a notification: move-only; detaches when destroyed or by detach().
// Safe to keep beyond the notification's own life.
class Attachment {
 public:
  Attachment() = default;
  Attachment(std::weak_ptr<detail::ListenerSlots> owner, std::uint64_t id)
      : slots_(std::move(owner)), id_(id) {}
  ~Attachment() { detach(); }
  Attachment(Attachment&& o) noexcept : slots_(std::move(o.slots_)), id_(std::exchange(o.id_, 0)) {}
  Attachment& operator=(Attachment&& o) noexcept {
    if (this != &o) {
      detach();
      slots_ = std::move(o.slots_);
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;

  void detach() {
    if (const auto s = slots_.lock(); s && id_) s->detach(id_);
    slots_.reset();
    id_ = 0;
  }
  bool attached() const {
    const auto s = slots_.lock();
    return s && id_ && s->holds(id_);
  }

 private:
  std::weak_ptr<detail::ListenerSlots> slots_;
  std::uint64_t id_ = 0;
};

template <typename... Args>
class Notification {
 public:
  using Listener = std::function<void(Args...)>;

  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  [[nodiscard]] Attachment attach(Listener listener) {
    if (!slots_) slots_ = std::make_shared<Slots>();
    const std::uint64_t id = slots_->add(std::move(listener));
    return Attachment(slots_, id);
  }

  bool empty() const { return !slots_ || slots_->entries().empty(); }
  explicit operator bool() const { return !empty(); }

  void operator()(Args... args) const {
    if (empty()) return;
    // Kept alive until the run ends even when a listener detaches and so destroys its owner.
    const std::shared_ptr<Slots> keep = slots_;
    for (const auto& l : keep->now())
      if (!l->detached && l->listener) l->listener(args...);
  }

 private:
  using Slots = detail::Listeners<Listener>;
  std::shared_ptr<Slots> slots_;
};

}  // namespace quarnel
