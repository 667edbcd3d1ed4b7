# Tests that record at the camera's full rate in real time and assert that no frame was
# missed (one of them under a burst of remote requests): they run alone (see
# tests/CMakeLists.txt).
set_tests_properties(
  CliStationRun.FiveHundredFramesInEachFormatAreCompleteAndEvenlySpaced
  CliStationRun.InjectedDropsAreExactlyTheMissedFramesAndTheLogsWarnings
  CliStationRun.EveryNthFrameAndTimedRecordings
  CliStationRun.KilledRecordingIsRepairedFrameForFrame
  CliStationRun.UnplugDuringRecordingIsRecoveredAndTheFileKeepsEveryFrame
  StationRemoteTest.ABurstOfRequestsDuringARecordingCostsNoFrame
  PROPERTIES RUN_SERIAL TRUE)
