#include "platform/ui/core/action_link.h"

namespace ui {

TControlActionLink::~TControlActionLink() { Unlink(); }

void TControlActionLink::SetAction(TBasicAction* Value) {
  if (Value == action_) return;
  Unlink();
  action_ = Value;
  if (!action_) return;
  action_->FreeNotification(client_);
  if (auto* a = dynamic_cast<TCustomAction*>(action_))
    listener_ = a->AddChangeListener([this] { TakeValues(); });
  TakeValues();
}

bool TControlActionLink::Execute() { return action_ && action_->Execute(); }

void TControlActionLink::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation != opRemove || !action_ || AComponent != action_) return;
  // The action is going: its listeners go with it.
  listener_ = 0;
  action_ = nullptr;
}

void TControlActionLink::Unlink() {
  if (!action_) return;
  if (auto* a = dynamic_cast<TCustomAction*>(action_); a && listener_) a->RemoveChangeListener(listener_);
  listener_ = 0;
  action_->RemoveFreeNotification(client_);
  action_ = nullptr;
}

void TControlActionLink::TakeValues() {
  auto* a = dynamic_cast<TCustomAction*>(action_);
  if (!a) return;
  // Each setter's handlers may free the control (and this link with it) or
  // take the action away.
  const TLifeMark alive = client_->LifeMark();
  client_->SetEnabled(a->Enabled());
  if (!*alive || action_ != a) return;
  client_->SetHint(a->Hint());
  if (!*alive || action_ != a) return;
  client_->SetVisible(a->Visible());
}

}  // namespace ui
