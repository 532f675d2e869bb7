#include "designer/ScreenLayout.h"

#include "designer/DesignObjects.h"

ScreenLayout::ScreenLayout() = default;
ScreenLayout::~ScreenLayout() = default;
