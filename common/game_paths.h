#pragma once
// The game folder's fixed names. Every one is relative to the current
// directory, which Renewer and the Installer it starts share: never to a
// program's own folder.

constexpr char kConfigPath[] = ".\\Bin\\config.dat";
constexpr char kLocalVersionPath[] = ".\\Bin\\launcherVersion.txt";
// The highest release sequence accepted.
constexpr char kReleaseSequencePath[] = ".\\Bin\\releaseSequence.txt";
// The player's group in a staged rollout, 0 to 99, drawn once.
constexpr char kRolloutGroupPath[] = ".\\Bin\\rolloutGroup.txt";
constexpr char kLauncherPath[] = ".\\Bin\\Portico.exe";
constexpr char kLauncherCommand[] = ".\\Bin\\Portico.exe -popupwindow";
constexpr char kLauncherProcessName[] = "Portico.exe";
constexpr char kInstallerCommand[] = ".\\Bin\\Installer.exe";
// What each run did, for a player to send to support (diagnosis/run_log_text.h).
constexpr char kRunLogPath[] = ".\\Bin\\renewer.log";

// Renewer downloads the package here and Installer runs and deletes it.
constexpr char kPackagePath[] = ".\\tempKestrova2013New.exe";
// The download grows here and takes the package's name only once checked.
constexpr char kPackageScratchPath[] = ".\\tempKestrova2013New.exe.part";
// Beside a kept partial download: the size and SHA-256 it was made for.
constexpr char kPackageNotePath[] = ".\\tempKestrova2013New.exe.part.note";

// Where the update server keeps the version record.
constexpr char kVersionRecordRequestPath[] = "/remoteLauncherVersion.config";
