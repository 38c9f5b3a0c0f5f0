# Star Catcher. With NIMBREL_EXAMPLE_DEMO set it plays a scripted demo of itself, saves
# screenshot.png and ends.
StarCatcher.new(demo: ENV.key?('NIMBREL_EXAMPLE_DEMO')).run
