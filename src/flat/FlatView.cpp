// The flat game's view: window events in, controls drawn out.
#include "flat/FlatView.h"

namespace flat {

namespace {

// The live controls are compared by value with the copies from the last draw. Before the first
// Remember the copies are empty, so the sizes differ and the scene counts as changed; the size
// test also keeps drawn[i] in range.
template <class T>
bool Differs(const std::vector<const T*>& now, const std::vector<T>& drawn) {
  if (now.size() != drawn.size()) return true;
  for (size_t i = 0; i < now.size(); ++i)
    if (!(*now[i] == drawn[i])) return true;
  return false;
}

// Resizing first gives every index a place; after that only the controls that differ are assigned.
template <class T>
void Copy(const std::vector<const T*>& now, std::vector<T>& drawn) {
  drawn.resize(now.size());
  for (size_t i = 0; i < now.size(); ++i)
    if (!(*now[i] == drawn[i])) drawn[i] = *now[i];
}

// The labels' fonts, opened while the window is made.
std::vector<platform::FlatWindow::FontRequest> LabelFonts(const frmQuillmere& form) {
  std::vector<platform::FlatWindow::FontRequest> fonts;
  for (const platform::FlatLabel* l : {&form.Label1, &form.Label2, &form.Label3, &form.Label4})
    fonts.push_back({l->FontName, l->FontSize});
  return fonts;
}

}  // namespace

FlatView::FlatView(frmQuillmere& form)
    : form_(form),
      window_(form.Pump(), frmQuillmere::kCaption, frmQuillmere::kDesignClientWidth,
              frmQuillmere::kDesignClientHeight, LabelFonts(form)) {
  // The handlers capture `this` and the scene points into the form, so neither object may move or
  // go away while the window serves events.
  window_.OnKeyDown = [this](int key, int shift) { form_.Picture1_KeyDown(key, shift); };
  window_.OnKeyUp = [this](int key, int shift) { form_.Picture1_KeyUp(key, shift); };
  window_.OnResize = [this] {
    form_.Form_Resize(window_.ScaleWidth(), window_.ScaleHeight(), window_.Minimised());
    dirty_ = true;
  };
  window_.OnExpose = [this] { dirty_ = true; };
  window_.OnClose = [this] { form_.Unload(); };
  // The scene holds pointers, so later changes to the controls show without rebuilding it.
  scene_.Picture = &form_.Picture1;
  scene_.Shapes = {&form_.lawnBase};
  for (const platform::FlatLine& l : form_.Line) scene_.Lines.push_back(&l);
  for (const platform::FlatLine* l :
       {&form_.shipBase, &form_.sTLeft, &form_.sTRight, &form_.sBLeft, &form_.sBRight})
    scene_.Lines.push_back(l);
  scene_.Labels = {&form_.Label1, &form_.Label2, &form_.Label3, &form_.Label4};
}

void FlatView::Show() {
  window_.Show();
  // The constructor gave the form a slightly different size from the window's, so it is fitted
  // before the first draw.
  form_.Form_Resize(window_.ScaleWidth(), window_.ScaleHeight(), window_.Minimised());
  Draw();
}

void FlatView::Draw() {
  window_.Draw(scene_);
  Remember();
  dirty_ = false;
}

bool FlatView::SceneChanged() const {
  const platform::FlatPicture& pic = *scene_.Picture;
  // A shot in flight queues dots even when no control has moved.
  return !pic.PendingDots().empty() || pic.ClearRequested() ||
         Differs(scene_.Shapes, drawnShapes_) || Differs(scene_.Lines, drawnLines_) ||
         Differs(scene_.Labels, drawnLabels_);
}

void FlatView::Remember() {
  Copy(scene_.Shapes, drawnShapes_);
  Copy(scene_.Lines, drawnLines_);
  Copy(scene_.Labels, drawnLabels_);
}

bool FlatView::DrawIfDue() {
  // dirty_ is left as it is here, so a change made while minimised is drawn after the window
  // returns.
  if (form_.Unloaded() || window_.Minimised()) return false;
  if (!dirty_ && !SceneChanged()) return false;
  Draw();
  return true;
}

}  // namespace flat
