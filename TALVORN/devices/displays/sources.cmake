list(APPEND DEVICES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DisplayModeRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayInventoryRecord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayInventoryReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayInventoryController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayInventoryReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoftwareDimming.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoftwareDimmingController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoftwareDimmingRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayModeChange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayModeSwitcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VirtualDisplayChange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VirtualDisplayController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Ddc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExternalMonitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExternalDisplayController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExtraBrightnessController.cpp
)
