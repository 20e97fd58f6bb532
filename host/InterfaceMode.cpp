/*
 * Holds the run's mode and maps each mode to its window title and listener start line.
 */
#include "host/InterfaceMode.h"

TInterfaceMode InterfaceMode = TInterfaceMode::Doorlock;

std::string InterfaceTitle(TInterfaceMode mode) {
  switch (mode) {
    case TInterfaceMode::Police:
      return "澜桥Vexa公安接口";
    case TInterfaceMode::Member:
      return "澜桥Vexa会员卡接口";
    case TInterfaceMode::Doorlock:
      // Doorlock falls to the shared final return, which also answers any value outside the three
      // enumerators.
      break;
  }
  return "澜桥Vexa门锁接口";
}

std::string ListenerStartLine(TInterfaceMode mode) {
  switch (mode) {
    case TInterfaceMode::Police:
      return "公安接口监听服务器已经启动...";
    case TInterfaceMode::Member:
      return "会员卡接口监听服务器已经启动...";
    case TInterfaceMode::Doorlock:
      break;
  }
  return "门锁接口监听服务器已经启动...";
}
