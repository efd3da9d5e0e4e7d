list(APPEND KIT_TESTS
  ${CMAKE_CURRENT_LIST_DIR}/BlockingCallTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KitAnnouncementTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KitDrawnItemsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KitFontScaleTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ButtonsOrbsRingsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CaptureExclusionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CardsAndChoicesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CountedNounTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExportFormattingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QueuedContinuationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DSCategoryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EverydayControlsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileByteCountTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderPanelTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KitDialogOwnersTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FiguresSparklineFlowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GaugeAndStackedBarTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GridLayoutsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HomeAbbreviatedPathTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GuideKitTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GuideListsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HapticSliderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HeroFiguresSwitchRowsEmptyTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InSightRefreshTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KitEnterKeyTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KitMessageBoxTitleTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KitEnvironmentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KitFocusRingAndActionTextTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KitLinkButtonTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KitRowListTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KitSymbolsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LiteralTextEditorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalItemOpenerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PressStyleAndKeyCapsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SearchTextTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScaledPictureTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StaticImageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatusChipsBadgesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SurfacesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TalvornGlyphTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/V3AreaChartTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/V3ListAndRowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/V3OptionsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/V3PageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/V3PaletteTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/V3ScrollSpyTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/V3SheetFrameTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/V3SheetX11Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KitWindowShapeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserFacingTextTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowVisibilityProbeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrimmedNumberTest.cpp
)

# The symbol and user-facing text checks read the application's sources for the symbol names they use.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/KitSymbolsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/UserFacingTextTest.cpp PROPERTIES
  COMPILE_DEFINITIONS "TALVORN_SOURCE_ROOT=\"${PROJECT_SOURCE_DIR}\"")
