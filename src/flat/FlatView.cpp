// The flat game's view: window events in, controls drawn out.
#include "flat/FlatView.h"

namespace flat {

FlatView::FlatView(frmQuillmere& form)
    : form_(form), window_(frmQuillmere::kCaption, frmQuillmere::kDesignClientWidth, frmQuillmere::kDesignClientHeight) {
  window_.OnKeyDown = [this](int key, int shift) { form_.Picture1_KeyDown(key, shift); };
  window_.OnKeyUp = [this](int key, int shift) { form_.Picture1_KeyUp(key, shift); };
  window_.OnResize = [this] {
    form_.Form_Resize(window_.ScaleWidth(), window_.ScaleHeight(), window_.Minimised());
    dirty_ = true;
  };
  window_.OnExpose = [this] { dirty_ = true; };
  window_.OnClose = [this] { form_.Unload(); };
  scene_.Picture = &form_.Picture1;
  scene_.Shapes = {&form_.lawnBase};
  for (const platform::FlatLine& l : form_.Line) scene_.Lines.push_back(&l);
  for (const platform::FlatLine* l : {&form_.shipBase, &form_.sTLeft, &form_.sTRight, &form_.sBLeft, &form_.sBRight})
    scene_.Lines.push_back(l);
  scene_.Labels = {&form_.Label1, &form_.Label2, &form_.Label3, &form_.Label4};
}

void FlatView::Show() {
  window_.Show();
  form_.Form_Resize(window_.ScaleWidth(), window_.ScaleHeight(), window_.Minimised());
  Draw();
}

void FlatView::Draw() {
  window_.Draw(scene_);
  drawnTick_ = form_.TickCount;
  dirty_ = false;
}

void FlatView::DrawIfDue() {
  if (form_.Unloaded() || window_.Minimised()) return;
  if (dirty_ || drawnTick_ != form_.TickCount) Draw();
}

}  // namespace flat
