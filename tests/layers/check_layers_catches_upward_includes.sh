#!/usr/bin/env bash
# scripts/check-layers on a tree of one file at a time: each include that runs upward in
# app/ must fail the check, each that keeps the order must pass it; so must a hand-written
# guard of `this`, a hand-written delete of an unparented widget and a screen class
# without Q_OBJECT, and their sound forms pass.
set -uo pipefail
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
# Runs the check on a tree holding app/<file> with <text> (a printf format) alone.
expect() {  # file, text, expected exit (0 passes, 1 fails)
  local tree="$work/tree"
  rm -rf "$tree"
  mkdir -p "$tree/scripts" "$tree/platform" "$(dirname "$tree/app/$1")"
  cp "$script" "$tree/scripts/check-layers"
  printf "$2" > "$tree/app/$1"
  "$tree/scripts/check-layers" > /dev/null 2>&1
  local got=$?
  if [ "$got" != "$3" ]; then
    echo "app/$1 with <$2>: check-layers exited $got, expected $3"
    failures=$((failures + 1))
  fi
}

# folder of the including file | its include | expected exit
while IFS='|' read -r folder include expected; do
  [ -z "$folder" ] && continue
  expect "$folder/File.cpp" "#include $include\\n" "$expected"
done <<'CASES'
Core|"QN/QNConfigMgr.h"|1
Core|"API/API.h"|1
Core|"Common/Extension/UIColorExtension.h"|1
Core|"Module/Index/IndexViewController.h"|1
Core|"Commercial/SplashVC.h"|1
Core|"AppDelegate.h"|1
Core|"../Module/Index/IndexViewController.h"|1
Core|"Core/UtilsKV.h"|0
Core|"platform/ui/Window.h"|0
QN|"API/API.h"|1
QN|"Common/Utils/JobPoller.h"|1
QN|"Core/QNLog.h"|0
API|"Common/Utils/JobPoller.h"|1
API|"QN/AppConfigMgr.h"|0
Common/Utils|"Module/Custom/GenerationResultViewController.h"|1
Common/Utils|<Module/Custom/GenerationResultViewController.h>|1
Common/Extension|"Commercial/HotSplashAdVC.h"|1
Common/Extension|"SceneDelegate.h"|1
Common/Utils|"API/API.h"|0
Module/Index|"Commercial/HotSplashAdVC.h"|1
Module/Index|"AppDelegate.h"|1
Module/Index|"Common/View/Theme.h"|0
Commercial|"SceneDelegate.h"|1
Commercial|"Module/Custom/GenerationResultViewController.h"|1
Commercial|"Module/Index/IndexViewController.h"|0
CASES
# file in app/ | its text (printf format) | expected exit
while IFS='|' read -r file text expected; do
  [ -z "$file" ] && continue
  expect "$file" "$text" "$expected"
done <<'CASES'
Module/A.cpp|  QPointer<AViewController> self(this);\n|1
Module/A.cpp|  auto f = [page = QPointer<HistoryViewController>(this)] {};\n|1
Module/A.cpp|  auto f = platform::bound(this, [this] { go(); });\n|0
Module/A.cpp|  if (view_ && !view_->parent()) delete view_;\n|1
Module/A.cpp|  platform::OwnedUntilParented<QLabel> title_;\n|0
Module/A.h|class AViewController : public ZTBaseViewController {\n public:\n  void a();\n  void b();\n  void c();\n};\n|1
Commercial/B.h|class BVC : public QNSplashUIViewController,\n                public Listener {\n  Q_OBJECT\n public:\n};\n|0
Module/A.h|class ARow : public QWidget {\n public:\n  void a();\n  void b();\n  void c();\n};\n|0
CASES
exit $((failures > 0))
