#include "widgets/RefusedValues.h"

#include <QApplication>
#include <QEvent>
#include <QMetaProperty>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <map>
#include <vector>

#include "platform/Prompt.h"

namespace quarnel {

namespace {

int quietDepth = 0;  // open QuietRefusals scopes

std::vector<RefusedValueHold*>& holds() {
  static std::vector<RefusedValueHold*> all;
  return all;
}

bool alive(const RefusedValueHold* h) {
  const auto& all = holds();
  return std::find(all.begin(), all.end(), h) != all.end();
}

// The refusal boxes: the messages on show (a box may stand over another), those waiting for
// their turn, and when each message last began to show, on a clock that counts the requests.
struct Boxes {
  QStringList showing;
  QStringList waiting;
  std::map<QString, quint64> shownAt;
  quint64 clock = 0;
};

Boxes& boxes() {
  static Boxes b;
  return b;
}

const RefusedValueHold* holderOf(const QString& message) {
  for (const RefusedValueHold* h : holds())
    if (h->control() && h->message() == message) return h;
  return nullptr;
}

void showBox(const QString& message) {
  Boxes& b = boxes();
  b.shownAt[message] = ++b.clock;
  b.showing << message;
  prompts().error(message);
  b.showing.removeOne(message);
  // Back into the value, to mend it.
  const RefusedValueHold* h = holderOf(message);
  if (h && h->control()->isVisible()) h->control()->setFocus(Qt::OtherFocusReason);
}

}  // namespace

RefusedValueHold::RefusedValueHold(std::function<void()> drop, QObject* parent)
    : QObject(parent), drop_(std::move(drop)) {
  holds().push_back(this);
}

RefusedValueHold::~RefusedValueHold() {
  auto& all = holds();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void RefusedValueHold::hold(QWidget* control, const QString& message, const QString& caption) {
  control_ = control;
  value_ = valueOf(control);
  message_ = message;
  caption_ = caption;
  watch(control ? control->window() : nullptr);
}

void RefusedValueHold::release() {
  control_ = nullptr;
  value_ = QVariant();
  message_.clear();
  caption_.clear();
  watch(nullptr);
}

bool RefusedValueHold::unchanged() const { return control_ && valueOf(control_) == value_; }

QVariant RefusedValueHold::valueOf(const QWidget* control) {
  if (!control) return {};
  const QMetaProperty p = control->metaObject()->userProperty();
  return p.isValid() ? p.read(control) : QVariant();
}

void RefusedValueHold::watch(QWidget* window) {
  if (window_ == window) return;
  if (window_) window_->removeEventFilter(this);
  window_ = window;
  if (window) window->installEventFilter(this);
}

QString RefusedValueHold::dropForWindow() {
  const QString what = caption_.isEmpty() ? QString() : QStringLiteral(" for ") + caption_;
  const QString line =
      QStringLiteral("The window closed: '%1' typed%2 was not kept, and the stored value stays.")
          .arg(valueOf(control_).toString(), what);
  if (drop_) drop_();
  release();
  return line;
}

bool RefusedValueHold::eventFilter(QObject* watched, QEvent* event) {
  // Before the window's own handling, which may post what the window holds.
  if (watched == window_ && control_) {
    if (event->type() == QEvent::Close) {
      dropRefusedValuesIn(window_, true);
    } else if (event->type() == QEvent::Hide && !event->spontaneous()) {
      dropRefusedValuesIn(window_, false);
    }
  }
  return false;
}

QuietRefusals::QuietRefusals() { ++quietDepth; }
QuietRefusals::~QuietRefusals() { --quietDepth; }
bool QuietRefusals::active() { return quietDepth > 0; }

void showRefusal(const QString& message) {
  Boxes& b = boxes();
  if (b.showing.contains(message) || b.waiting.contains(message)) return;
  b.waiting << message;
  const quint64 asked = ++b.clock;
  const bool held = holderOf(message) != nullptr;
  QMetaObject::invokeMethod(
      QApplication::instance(),
      [message, asked, held] {
        Boxes& now = boxes();
        now.waiting.removeOne(message);
        // Shown meanwhile, or the value mended or dropped since: nothing is left to say.
        const auto at = now.shownAt.find(message);
        if (at != now.shownAt.end() && at->second > asked) return;
        if (held && !holderOf(message)) return;
        showBox(message);
      },
      Qt::QueuedConnection);
}

void showErrorOnce(const QString& message) {
  if (boxes().showing.contains(message)) return;
  showBox(message);
}

bool dropRefusedValuesIn(QWidget* window, bool now) {
  QStringList lines;
  const std::vector<RefusedValueHold*> all = holds();
  for (RefusedValueHold* h : all)
    if (alive(h) && h->control() && h->control()->window() == window) lines << h->dropForWindow();
  if (lines.isEmpty()) return false;
  const QString text = lines.join(u'\n');
  if (now)
    prompts().information(text);
  else  // once hidden; not at all when the window is gone by then (the program ends)
    QMetaObject::invokeMethod(
        window, [text] { prompts().information(text); }, Qt::QueuedConnection);
  return true;
}

}  // namespace quarnel
