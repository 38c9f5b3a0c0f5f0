# The display controls as the scripts see them: the resolution list, the functions registered
# after "ruby/load.rb", gamma results, and NB.exit (its messages, a second call, and what the
# other functions do once SDL and OpenAL are released).
require 'harness'
require 'window_driver'

class DisplayTest < Minitest::Test
  H = Harness
  D = WindowDriver

  def test_resolutions_exist_before_load_rb_and_clearing_only_after
    load_extra = <<~'RUBY'
      puts "load: #{NB::Resolutions.inspect} #{NB.respond_to?(:clear_screen)} #{NB.respond_to?(:clear_color)}"
    RUBY
    execute = <<~'RUBY'
      puts "execute: #{NB::Resolutions.equal?(RESOLUTIONS_AT_LOAD)} #{NB.respond_to?(:clear_screen)} #{NB.respond_to?(:clear_color)}"
      puts "largest first: #{NB::Resolutions.first == NB::Resolutions.max_by { |w, h| w * h }}"
      puts "pairs of Integers: #{NB::Resolutions.all? { |m| m.size == 2 && m.all?(Integer) }}"
      puts "includers: #{NB.private_instance_methods.include?(:clear_screen)} #{NB.private_instance_methods.include?(:clear_color)}"
      NB.open_screen(320, 200)
      puts "after a screen: #{NB::Resolutions.equal?(RESOLUTIONS_AT_LOAD)} #{NB.clear_color(0, 0, 0, 1).inspect} #{NB.clear_screen.inspect}"
    RUBY
    r = H.run_game(H.game(execute, load_extra: load_extra + "RESOLUTIONS_AT_LOAD = NB::Resolutions\n"), env: D.env)
    assert_equal 0, r.status, r.to_s
    assert_includes r.stdout, "load: [[1280, 1024]] false false\n", 'Xvfb offers its screen size only'
    assert_includes r.stdout, "execute: true true true\nlargest first: true\npairs of Integers: true\nincluders: true true\n"
    assert_includes r.stdout, "after a screen: true nil nil\n"
  end

  def test_resolutions_empty_when_any_size_will_do
    # SDL's dummy driver answers that any size will do.
    r = H.run_game(H.game("p NB::Resolutions\n"), env: D.env.merge('SDL_VIDEODRIVER' => 'dummy'))
    assert_equal 0, r.status, r.to_s
    assert_equal "[]\n", r.stdout.lines.last
  end

  def test_exit_releases_once_and_later_calls_find_nothing_to_act_on
    execute = <<~'RUBY'
      ramp = (0...256).map { |i| i * 257 }.pack('S*')
      puts "gamma before a screen: #{NB.set_gamma(ramp, ramp, ramp)}"
      p NB.swap_buffers
      NB.open_screen(320, 200)
      puts "gamma: #{NB.set_gamma(ramp, ramp, ramp)}"
      mark 'ready'
      wait_for 'seen'
      puts 'first exit'
      p NB.exit
      mark 'exited'
      wait_for 'checked'
      puts 'second exit'
      p NB.exit
      p [NB.swap_buffers, NB.send(:show_mouse=, false), NB.send(:grab_mouse=, true), NB.set_gamma(ramp, ramp, ramp)]
      p [NB::Event.each { puts 'event!' }, NB.clear_screen, NB.clear_color(1, 1, 1, 1)]
      begin
        NB.open_screen(320, 200)
      rescue RuntimeError => e
        p e.message
      end
      p [NB.screen_w, NB.screen_h]
      puts 'game went on'
    RUBY
    windows = []
    dir = H.make_dir(H.game(D::GAME_HELPERS + execute))
    r = H.run_in(dir, env: D.env) do |pid|
      D.wait_for(dir, 'ready')
      windows << D.window_of(pid)
      D.mark(dir, 'seen')
      D.wait_for(dir, 'exited')
      out, = Open3.capture2e(D.env, 'xdotool', 'search', '--pid', pid.to_s)
      windows << out.split
      D.mark(dir, 'checked')
    end
    assert_equal 0, r.status, r.to_s
    game = r.stdout.lines.drop(3).grep_v(/^(Video info:|\t)/).join
    assert_equal <<~OUT, game
      gamma before a screen: true
      nil
      gamma: false
      first exit
      nil
      second exit
      Null context
      Null device
      nil
      [nil, nil, nil, true]
      [nil, nil, nil]
      "SDL_error: Video subsystem has been shut down\\n"
      [320, 200]
      game went on
    OUT
    assert_equal [], windows.last, 'the window closes with the first exit'
    refute_includes r.stderr, 'device not closed'
  end

  def test_exit_without_audio_device
    r = H.run_game(H.game("NB.exit\nputs 'done'\n"), env: D.env.merge('ALSOFT_DRIVERS' => 'nosuch'))
    assert_equal 0, r.status, r.to_s
    assert_equal "Null context\nNull device\ndone\n", r.stdout.lines.drop(3).join
  end
end
