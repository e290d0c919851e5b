# The job and service dialogs (licence plates, fuel, wounds): screens the router makes by
# class name once RegisterJobDialogScreens() has run.
game_library(screens_jobs
  SOURCES_GLOBS app/screens/jobs/*.cpp
  DEPS shell platform_ui
  APP_CODE)
