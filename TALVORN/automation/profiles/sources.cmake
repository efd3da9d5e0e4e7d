# Profiles: their records and library, the audio engine that switches and puts back the default
# routes, the controller, and the Profiles page with its view and editor.
list(APPEND AUTOMATION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ProfileAudioEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfilesPageV2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TalvornProfileController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TalvornProfileEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TalvornProfilesView.cpp
)

# The saved profile and its stored library, and the section the profiles lend the settings transfer:
# the file's profile records and their merge into the saved ones.
set(AUTOMATION_PROFILE_RECORDS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TalvornProfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PortableProfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileImport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfilesSettingsSection.cpp
)
