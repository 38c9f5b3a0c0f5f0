# Array#send_each and the Float helpers, checked inside the engine with minitest.
require 'harness'

class ExtensionsTest < Minitest::Test
  include Harness::InEngine

  IN_ENGINE = <<~'RUBY'
    class Probe
      attr_reader :calls
      def initialize(log) = (@log = log)
      def update = @log << [self, :update]
      def move(x, y) = @log << [self, :move, x, y]
      private def secret = @log << [self, :secret]
    end

    class SendEachTest < Minitest::Test
      def test_sends_to_each_element_and_returns_the_receiver
        log = []
        a, b = Probe.new(log), Probe.new(log)
        list = [a, b]
        assert_same list, list.send_each(:update)
        assert_equal [[a, :update], [b, :update]], log
        log.clear
        list.send_each('move', 1, 2)
        assert_equal [[a, :move, 1, 2], [b, :move, 1, 2]], log
        log.clear
        list.send_each(:secret)
        assert_equal [[a, :secret], [b, :secret]], log
        assert_equal [], [].send_each(:update)
      end

      def test_errors
        assert_raises(TypeError) { [1].send_each }
        assert_raises(TypeError) { [1].send_each(nil) }
        log = []
        assert_raises(NoMethodError) { [Probe.new(log), 1, Probe.new(log)].send_each(:update) }
        assert_equal 1, log.size
      end

      def test_receiver_changing_during_the_walk
        seen = []
        grow = []
        grow.push(->(*) { seen << :first; grow << ->(*) { seen << :appended } }, ->(*) { seen << :second })
        grow.send_each(:call)
        assert_equal %i[first second], seen

        seen.clear
        swap = []
        swap.push(->(*) { swap[1] = ->(*) { seen << :replacement } }, ->(*) { seen << :original })
        swap.send_each(:call)
        assert_equal [:replacement], seen

        seen.clear
        shrink = []
        shrink.push(->(*) { shrink.clear; seen << :cleared }, ->(*) { seen << :never }, ->(*) { seen << :never })
        assert_same shrink, shrink.send_each(:call)
        assert_equal [:cleared], seen
      end
    end

    class FloatTest < Minitest::Test
      NAN = Float::NAN
      def test_clamp
        [[1.5, 2, 3, 2], [3.5, 2, 3, 3], [2.0, 2, 3, 2.0], [3.0, 2, 3, 3.0], [2.5, 2.0, 3.0, 2.5],
         [5.0, 10, 0, 10], [-5.0, 10, 0, 10], [5.0, 10, 'x', 10], [NAN, 0, 1, NAN], [0.5, NAN, NAN, 0.5]].each do |x, min, max, expected|
          result = x.clamp(min, max)
          if expected.is_a?(Float) && expected.nan?
            assert_same x, result
          else
            assert_equal expected, result, "#{x}.clamp(#{min.inspect}, #{max.inspect})"
            assert_equal expected.class, result.class
          end
        end
        min, max, x = 2.0, 3.0, 1.0
        assert_same min, x.clamp(min, max)
        assert_same max, 4.0.clamp(min, max)
        x = 2.5
        assert_same x, x.clamp(min, max)
        assert_raises(TypeError) { 1.0.clamp(nil, 2) }
        assert_raises(TypeError) { 1.0.clamp(0, 'x') }
        assert_equal Float.instance_method(:clamp).owner, Float
      end

      def test_tolerance
        [[0.001, 0.01, 0.0], [-0.001, 0.01, 0.0], [0.01, 0.01, 0.01], [0.5, 0, 0.5], [-0.5, 1, 0.0]].each do |x, tol, expected|
          assert_equal expected, x.tolerance(tol), "#{x}.tolerance(#{tol})"
        end
        x = 0.5
        assert_same x, x.tolerance(0.1)
        assert x.tolerance(NAN).equal?(x)
        assert NAN.tolerance(1).nan?
        assert_raises(TypeError) { 1.0.tolerance(nil) }
      end

      def test_angle_conversions
        assert_equal 180.0, Math::PI.rad2deg
        assert_equal Math::PI, 180.0.deg2rad
        assert_equal Math::PI / 2, 90.0.deg2rad
        assert_equal 0.5 * 180 / Math::PI, 0.5.rad2deg
        assert_kind_of Float, 0.0.rad2deg
      end
    end
  RUBY

  def test_in_engine
    assert_in_engine_tests_pass(IN_ENGINE, runs: 6)
  end
end
