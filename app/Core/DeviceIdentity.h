#pragma once
// The stable device identifier and account token, and the common request parameters.

#include <QString>
#include <QVariantMap>

QString deviceId();
QString appAccountToken();
// The installation parameters ("runtime" of requests and records), built fresh each call.
QVariantMap commonParams();
// The device description ("device" of requests and uploads); every value is text.
QVariantMap headerParams();
