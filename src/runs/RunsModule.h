#pragma once
// What the runs subsystem brings to the process: the registry of opened runs,
// and the run files' view of the declared dyno settings.
//
// The folder: a run (RunData) reads its file (RunFile, the run-file schema over
// the generic HDF5 layer Hdf5Access) into frames (RunFrames) and computes its
// channels (VectorChannel) in a pass of the recalculation/ stages.
// - No dataset larger than its storage can back, or than an eighth of the
//   process's memory, is read.
// - A run may release a channel's values after its pass and bring them back when
//   read, or leave them to be computed when first read; channels only a read
//   during the pass needs are released uncomputed at its end
//   (RunDataReleasedChannels.cpp, ChannelValueProducer). The frequency inputs'
//   raw series are not kept by a pass that releases and come back the same way.
// - recalculation/: RecalculationStages is the stage table, with one file per
//   stage family. The frequency inputs' and the load cells' stages begin their
//   filtering on the pool while the rest of the frames are read; the pass takes
//   that work where the records and settings are its own.
// - PoolTask: pool work run once, by its task or by the thread that needs it first.
// - SampleBuffers: the storage of full-length lists, the lists made ahead of a
//   pass, the lists of one value that channels share and the time bases runs share.
// - SampleNumerics: the numerics the stages share.

namespace RunsModule {

// After ChannelsModule::createObjects(); calling it again is harmless.
void createObjects();
// Once the dyno settings are declared (the registry's settings-ready signal):
// run files read and write "/setup" through them from then on.
void settingsReady();

} // namespace RunsModule
