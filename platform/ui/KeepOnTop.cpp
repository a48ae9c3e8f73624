/*
 * Gives a parent widget with kept children one LayerStack, a child object that watches the parent
 * and its children through event filters. Keeping a new widget restacks at once, while changes the
 * filter sees queue a single restack. Full-screen covers that show, hide or are destroyed also
 * post one notification, which runs the registered listeners. The flags and lists have no locking,
 * hence the single thread.
 */
#include "platform/ui/KeepOnTop.h"

#include <QApplication>
#include <QChildEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace platform {
namespace {

const char* kStackName = "platform_keep_on_top";

struct CoverListener {
  QPointer<const QObject> context;
  std::function<void()> fn;
};

std::vector<CoverListener>& coverListeners() {
  static std::vector<CoverListener> listeners;
  return listeners;
}

// Told once the event loop turns: a cover may be going away in the middle of its own
// destruction, and what listens must see the window as it is afterwards.
void tellCoverChange() {
  // Changes made before the event loop turns share one queued run; without qApp there is nothing
  // to post to.
  static bool posted = false;
  if (posted || !qApp) return;
  posted = true;
  QMetaObject::invokeMethod(
      qApp,
      [] {
        // Cleared before the listeners run, so that a cover change made by one of them queues
        // another run.
        posted = false;
        auto& all = coverListeners();
        all.erase(std::remove_if(all.begin(), all.end(), [](const CoverListener& l) { return !l.context; }),
                  all.end());
        // A copy, because a listener may register another and reallocate the shared vector. One
        // may also destroy a later one's context, hence the second test.
        const std::vector<CoverListener> now = all;
        for (const CoverListener& l : now)
          if (l.context) l.fn();
      },
      Qt::QueuedConnection);
}

// The kept children of one parent, in the order they were kept. Whatever may change the
// order of the parent's children (a child added, shown or raised) restacks them once the
// event loop turns: whoever adds a child raises it after adding it, so ours go up later.
class LayerStack : public QObject {
 public:
  // The stack is found by object name among the parent's direct children, and the static_cast
  // relies on no other child bearing that name.
  static LayerStack* of(QWidget* parent, bool create) {
    if (!parent) return nullptr;
    auto* stack = static_cast<LayerStack*>(parent->findChild<QObject*>(kStackName, Qt::FindDirectChildrenOnly));
    if (!stack && create) stack = new LayerStack(parent);
    return stack;
  }

  void keep(QWidget* widget, TopLayer layer) {
    for (Entry& e : entries_)
      if (e.widget == widget) {
        e.layer = layer;
        schedule();
        return;
      }
    entries_.push_back(Entry{widget, layer});
    widget->installEventFilter(this);
    connect(widget, &QObject::destroyed, this, [this, layer](QObject*) {
      // QPointers are already null when destroyed is emitted, so the dead entry is recognised by
      // its empty pointer.
      entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.widget; }),
                     entries_.end());
      if (layer == TopLayer::FullScreenCover) tellCoverChange();
    });
    if (layer == TopLayer::FullScreenCover) tellCoverChange();
    restack();
  }

  bool covers(const QWidget* view) const {
    return std::any_of(entries_.begin(), entries_.end(), [view](const Entry& e) {
      return e.layer == TopLayer::FullScreenCover && e.widget && e.widget->isVisible() && e.widget != view &&
             !e.widget->isAncestorOf(view);
    });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    const QEvent::Type type = e->type();
    if (watched == parent_) {
      if (type == QEvent::ChildAdded || type == QEvent::ChildRemoved) {
        auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child());
        if (child && !isKept(child)) {
          // Siblings are watched for being raised.
          if (type == QEvent::ChildAdded)
            child->installEventFilter(this);
          else
            child->removeEventFilter(this);
        }
      }
      if (type == QEvent::ChildAdded || type == QEvent::ChildPolished) schedule();
      return false;
    }
    if (const Entry* kept = entryOf(watched)) {
      // covers() counts visible covers only, so hiding one can change its answer just as
      // destroying it does.
      if ((type == QEvent::Show || type == QEvent::Hide) && kept->layer == TopLayer::FullScreenCover)
        tellCoverChange();
      if (type == QEvent::Show) schedule();
      return false;
    }
    if (type == QEvent::ZOrderChange && !restacking_) schedule();
    return false;
  }

 private:
  struct Entry {
    QPointer<QWidget> widget;
    TopLayer layer;
  };

  explicit LayerStack(QWidget* parent) : QObject(parent), parent_(parent) {
    setObjectName(kStackName);
    parent->installEventFilter(this);
    // ChildAdded reports only later children, so those already there are watched from here.
    for (QObject* child : parent->children())
      if (child->isWidgetType()) child->installEventFilter(this);
  }

  const Entry* entryOf(const QObject* o) const {
    for (const Entry& e : entries_)
      if (e.widget == o) return &e;
    return nullptr;
  }
  bool isKept(const QObject* o) const { return entryOf(o) != nullptr; }

  void schedule() {
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(this, [this] { restack(); }, Qt::QueuedConnection);
  }

  void restack() {
    pending_ = false;
    // Sorted on a copy, so entries_ stays in the order of keeping. The last one raised ends on
    // top: overlay A, prompt B and overlay C, kept in that order, are raised as A, C, B. Layers
    // compare by their place in the TopLayer enum, so reordering it changes the stacking.
    std::vector<Entry> order = entries_;
    std::stable_sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) { return a.layer < b.layer; });
    restacking_ = true;
    for (const Entry& e : order)
      if (e.widget) e.widget->raise();
    restacking_ = false;
  }

  QWidget* parent_;
  std::vector<Entry> entries_;
  bool pending_ = false;
  bool restacking_ = false;
};

}  // namespace

void keepOnTop(QWidget* widget, TopLayer layer) {
  if (!widget || !widget->parentWidget()) return;
  LayerStack::of(widget->parentWidget(), true)->keep(widget, layer);
}

bool isUnderFullScreenCover(const QWidget* view) {
  if (!view) return false;
  // Covers count only when kept as direct children of the window. Asking creates no stack.
  const LayerStack* stack = LayerStack::of(view->window(), false);
  return stack && stack->covers(view);
}

void whenFullScreenCoversChange(const QObject* context, std::function<void()> fn) {
  if (context && fn) coverListeners().push_back(CoverListener{context, std::move(fn)});
}

}  // namespace platform
