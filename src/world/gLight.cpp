// Light type lookup and the platform light in its frame.
#include "world/gLight.h"

#include "platform/scene/Frame.h"
#include "platform/scene/Light.h"

namespace world {

// Text that matches no row leaves LightObject null, but LightFrame is still created and
// positioned, so UnloadObject tests the two handles separately.
void gLight::LoadObject(const std::shared_ptr<scene::Frame>& FR_Map) {
  LightFrame = scene::Frame::Create(FR_Map);
  struct Row {
    const char* name;
    const char* code;
    scene::LightType type;
    bool attenuated;
  };
  // The comparison is exact, so "Spot" matches nothing. "bulb" creates the same Point type as
  // "point", but its false flag skips the three setters below.
  static const Row kTypes[] = {
      {"ambient", "0", scene::LightType::Ambient, true},
      {"directional", "1", scene::LightType::Directional, true},
      {"point", "2", scene::LightType::Point, true},
      {"spot", "3", scene::LightType::Spot, true},
      {"bulb", "4", scene::LightType::Point, false},
  };
  for (const Row& row : kTypes) {
    if (LightType != row.name && LightType != row.code) continue;
    LightObject = scene::Light::Create(row.type, Red, Green, Blue);
    if (row.attenuated) {
      LightObject->SetLinearAttenuation(2.0f);
      LightObject->SetConstantAttenuation(1.0f);
      LightObject->SetRange(0.8f);
    }
    LightObject->SetEnableFrame(FR_Map);
    break;
  }
  // The scene is the reference frame, so X, Y and z count from the scene's origin, not from
  // FR_Map.
  LightFrame->SetPosition(LightFrame->GetScene().get(), X, Y, z);
  if (LightObject) LightFrame->AddLight(LightObject);
}

void gLight::UnloadObject(const std::shared_ptr<scene::Frame>& FR_Map) {
  // The light leaves its frame before the frame leaves the map. After the resets, a second call
  // finds null handles and does nothing.
  if (LightFrame && LightObject) LightFrame->DeleteLight(LightObject);
  LightObject.reset();
  if (FR_Map && LightFrame) FR_Map->DeleteChild(LightFrame);
  LightFrame.reset();
}

}  // namespace world
