// korvelwiz: the wizard window. `korvelwiz [PROJECT.mtp]` opens a project
// at start; --show and --experiment set what the window shows first.
#include <QApplication>
#include <QCommandLineParser>
#include <QToolButton>

#include "main_window.h"

// Builds the application, reads the command line and shows the main window, opening the positional
// project path when one is given. Each name listed in --show is matched to the toolbar button with
// the corresponding object name, and that button is checked. For --experiment N the "naslednji"
// button is clicked N-1 times, capped by the opened project's experiment count: with 5
// experiments, --experiment 3 clicks twice and --experiment 9 clicks 4 times. A value that is not
// a number, or is 1 or less, clicks nothing, and so does a failed or missing project, whose count
// stays below 1.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("KORVEL Wizard"));
  QApplication::setApplicationVersion(QStringLiteral("6.2"));

  QCommandLineParser cli;
  cli.setApplicationDescription(QStringLiteral("The KORVEL-C wizard: simulate and fit EPR spectra of a project."));
  cli.addHelpOption();
  cli.addVersionOption();
  cli.addPositionalArgument(QStringLiteral("project"), QStringLiteral("An .mtp project to open."),
                            QStringLiteral("[PROJECT.mtp]"));
  const QCommandLineOption show(QStringLiteral("show"),
                                QStringLiteral("Layers shown at start, comma-separated: domains, difference, "
                                               "integral."),
                                QStringLiteral("layers"));
  const QCommandLineOption experiment(QStringLiteral("experiment"),
                                      QStringLiteral("Experiment shown at start (1 = best fit)."),
                                      QStringLiteral("number"));
  cli.addOption(show);
  cli.addOption(experiment);
  cli.process(app);

  korvel::app::MainWindow window;
  window.show();
  const QStringList args = cli.positionalArguments();
  if (!args.isEmpty()) window.OpenProjectFile(args.front());

  const struct {
    const char* layer;
    const char* button;
  } layers[] = {{"domains", "domene"}, {"difference", "razlika"}, {"integral", "showintegral"}};
  const QStringList wanted = cli.value(show).split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (const auto& l : layers)
    if (wanted.contains(QLatin1String(l.layer)))
      window.findChild<QToolButton*>(QLatin1String(l.button))->setChecked(true);
  const int shown = cli.value(experiment).toInt();
  for (int i = 1; i < shown && i <= window.session().project.ExperimentCount; ++i)
    window.findChild<QToolButton*>(QStringLiteral("naslednji"))->click();
  return QApplication::exec();
}
