#pragma once
// The stable device identifier and account token, and the common request parameters.

#include <QString>

QString deviceId();
