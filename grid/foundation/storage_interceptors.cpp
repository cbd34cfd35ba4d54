#include "grid/foundation/storage_interceptors.h"

#include <algorithm>

#include "platform/runtime/convert.h"

namespace grid {

using namespace ui;

namespace {
std::vector<TInterceptorEntry>& Registry() {
  static std::vector<TInterceptorEntry> entries;
  return entries;
}
}  // namespace

void RegisterInterceptorClass(const TClassInfo& TargetClass, const TInterceptorClass& Interceptor) {
  auto& r = Registry();
  r.erase(std::remove_if(r.begin(), r.end(),
                         [&](const TInterceptorEntry& e) { return e.Target == &TargetClass; }),
          r.end());
  r.push_back({&TargetClass, Interceptor});
}

void UnregisterInterceptorClass(const TClassInfo& TargetClass, const TInterceptorClass& Interceptor) {
  auto& r = Registry();
  for (auto i = r.size(); i-- > 0;)
    if (r[i].Target == &TargetClass && *r[i].Interceptor.Type == *Interceptor.Type) r.erase(r.begin() + i);
}

const std::vector<TInterceptorEntry>& RegisteredInterceptors() { return Registry(); }

void InitStorageInterceptors() {
  RegisterInterceptorClass(TCustomForm::StaticClassInfo(),
                           InterceptorClassOf<TFormStoragePropertyInterceptor>());
}

void DoneStorageInterceptors() { Registry().clear(); }

const TClassInfo& TStoragePropertyInterceptor::StaticClassInfo() {
  static const TClassInfo info = TClassBuilder<TStoragePropertyInterceptor>("TStoragePropertyInterceptor",
                                                                            &TPersistent::StaticClassInfo())
                                     .Build();
  return info;
}

// --- the form interceptor -----------------------------------------------------------

const TClassInfo& TFormStoragePropertyInterceptor::StaticClassInfo() {
  using I = TFormStoragePropertyInterceptor;
  static const TClassInfo info =
      TClassBuilder<I>("TFormStoragePropertyInterceptor", &TStoragePropertyInterceptor::StaticClassInfo())
          .Object("ActiveControl", "TWinControl", nullptr, &I::SetActiveControl)
          .Integer("Height", &I::Height, &I::SetHeight)
          .Integer("Left", &I::Left, &I::SetLeft)
          .Integer("PixelsPerInch", nullptr, &I::SetPixelsPerInch)
          .Integer("Top", &I::Top, &I::SetTop)
          .Integer("Width", &I::Width, &I::SetWidth)
          .Enum("WindowState", "TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"}, nullptr,
                &I::SetWindowState)
          .Build();
  return info;
}

TFormStoragePropertyInterceptor::TFormStoragePropertyInterceptor(TObject* Target)
    : TStoragePropertyInterceptor(Target) {
  if (auto* f = dynamic_cast<TCustomForm*>(Target)) {
    const TRect r = NormalPlacement();
    FLeft = r.Left;
    FTop = r.Top;
    FWidth = r.Width();
    FHeight = r.Height();
    FPixelsPerInch = f->PixelsPerInch();
    FWindowState = f->WindowState();
    SetActiveControl(f->ActiveControl());
  }
}

void TFormStoragePropertyInterceptor::SetActiveControl(TWinControl* Value) {
  FActiveControl = Value;
  FActiveControlAlive = Value ? Value->LifeMark() : nullptr;
}

TRect TFormStoragePropertyInterceptor::NormalPlacement() const {
  auto* f = dynamic_cast<TCustomForm*>(FTarget);
  if (!f) return {};
  return f->NormalBoundsRect();
}

int TFormStoragePropertyInterceptor::Left() const { return NormalPlacement().Left; }
int TFormStoragePropertyInterceptor::Top() const { return NormalPlacement().Top; }
int TFormStoragePropertyInterceptor::Width() const { return NormalPlacement().Width(); }
int TFormStoragePropertyInterceptor::Height() const { return NormalPlacement().Height(); }

void TFormStoragePropertyInterceptor::Readed() {
  // A layout that names no density (0) is taken as it stands: scaling by it
  // would divide by zero.
  const int screen = Screen->PixelsPerInch();
  if (FPixelsPerInch > 0 && FPixelsPerInch != screen) {
    FHeight = rtl::MulDiv(FHeight, screen, FPixelsPerInch);
    FLeft = rtl::MulDiv(FLeft, screen, FPixelsPerInch);
    FTop = rtl::MulDiv(FTop, screen, FPixelsPerInch);
    FWidth = rtl::MulDiv(FWidth, screen, FPixelsPerInch);
  }
  auto* f = dynamic_cast<TCustomForm*>(FTarget);
  if (!f) return;
  // Each step may run handlers (resize, focus) that free the form or the control.
  const TLifeMark alive = f->LifeMark();
  f->SetWindowState(FWindowState);
  if (!*alive) return;
  if (FActiveControl && FActiveControlAlive && *FActiveControlAlive) f->SetActiveControl(FActiveControl);
  if (!*alive) return;
  f->SetNormalBoundsRect(Bounds(FLeft, FTop, FWidth, FHeight));
  // A centred form whose position was read keeps its Position; it is placed
  // at the read position now and centred only when it is shown again.
}

}  // namespace grid
