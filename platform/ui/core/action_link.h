// The tie between a control and the action it carries out: the control shows
// what the action says (enabled, hint, visible) and a click runs the action.
// The control owns the link and forwards its Notification to it, so that a
// freed action is let go.
#pragma once

#include "platform/ui/core/actions.h"

namespace ui {

class TControlActionLink {
 public:
  explicit TControlActionLink(TControl* Client) : client_(Client) {}
  ~TControlActionLink();
  TControlActionLink(const TControlActionLink&) = delete;
  TControlActionLink& operator=(const TControlActionLink&) = delete;

  TBasicAction* Action() const { return action_; }
  // Links the action and takes its values at once; null unlinks and leaves
  // the control as it is.
  void SetAction(TBasicAction* Value);
  // Runs the linked action; false when there is none.
  bool Execute();
  // Call from the client's Notification.
  void Notification(TComponent* AComponent, TOperation Operation);

 private:
  void Unlink();
  void TakeValues();

  TControl* client_;
  TBasicAction* action_ = nullptr;
  int listener_ = 0;
};

}  // namespace ui
