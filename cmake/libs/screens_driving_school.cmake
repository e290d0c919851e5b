# The driving school (main screen, lessons, theory exam and its result): the router makes
# its main screen by class name once RegisterDrivingSchoolScreens() has run.
game_library(screens_driving_school
  SOURCES_GLOBS app/screens/driving_school/*.cpp
  DEPS shell platform_ui
  APP_CODE)
