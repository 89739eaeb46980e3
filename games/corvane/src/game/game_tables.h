// The game's lists, each row written once: the user variables (slot =
// row), the built-in variables and functions its code reaches by name and
// its compiled functions in code-entry order (its resource ids come from the
// manifest, through game/game_ids.h). The enums of game_code.h, the records and
// the function table of game_binding.cpp and the declarations of
// game_functions.h are all expanded from these rows, so a row cannot be
// swapped in one of them and not in the others.
#pragma once

// User variables, slots 0 to 74: 0 and 1 global, the rest instance
// variables; one slot names the same variable in every object.
#define GAME_USER_VARIABLES(X)                                                                               \
    X(pieces_in_play)                                                                                        \
    X(pic)                                                                                                   \
    X(my_image)                                                                                              \
    X(num_cols)                                                                                              \
    X(num_rows)                                                                                              \
    X(num_pieces)                                                                                            \
    X(num_dead)                                                                                              \
    X(pile_index_list)                                                                                       \
    X(pile_colour_list)                                                                                      \
    X(num_transmitters)                                                                                      \
    X(transmitter)                                                                                           \
    X(paused)                                                                                                \
    X(piece_colour)                                                                                          \
    X(piece_number)                                                                                          \
    X(piece_width)                                                                                           \
    X(target_x)                                                                                              \
    X(piece_height)                                                                                          \
    X(target_y)                                                                                              \
    X(my_path)                                                                                               \
    X(path_start_x)                                                                                          \
    X(path_start_y)                                                                                          \
    X(path_end_x)                                                                                            \
    X(path_end_y)                                                                                            \
    X(old_alarm)                                                                                             \
    X(state)                                                                                                 \
    X(piece_index)                                                                                           \
    X(piece_x_offset)                                                                                        \
    X(piece_y_offset)                                                                                        \
    X(alpha_delta)                                                                                           \
    X(target_scaling)                                                                                        \
    X(scaling)                                                                                               \
    X(speed_scaling)                                                                                         \
    X(disabled)                                                                                              \
    X(angle_delta)                                                                                           \
    X(my_speed)                                                                                              \
    X(piece_list)                                                                                            \
    X(dashing)                                                                                               \
    X(scale_rate)                                                                                            \
    X(max_scale)                                                                                             \
    X(old_speed)                                                                                             \
    X(old_path_speed)                                                                                        \
    X(old_image_speed)                                                                                       \
    X(my_hp)                                                                                                 \
    X(my_hp_max)                                                                                             \
    X(x_speed)                                                                                               \
    X(y_speed)                                                                                               \
    X(locked_input)                                                                                          \
    X(can_ouch)                                                                                              \
    X(facing)                                                                                                \
    X(is_dead)                                                                                               \
    X(show_hp)                                                                                               \
    X(max_speed)                                                                                             \
    X(my_fric)                                                                                               \
    X(charge)                                                                                                \
    X(can_charge)                                                                                            \
    X(t)                                                                                                     \
    X(t_delta)                                                                                               \
    X(old_friction)                                                                                          \
    X(num_enemies)                                                                                           \
    X(max_enemies)                                                                                           \
    X(windowed_mode_width)                                                                                   \
    X(cur_window_width)                                                                                      \
    X(windowed_mode_height)                                                                                  \
    X(cur_window_height)                                                                                     \
    X(aspect_ratio)                                                                                          \
    X(app_max_height)                                                                                        \
    X(int_scale)                                                                                             \
    X(int_scaled_app_height)                                                                                 \
    X(int_scaled_app_width)                                                                                  \
    X(cur_app_height)                                                                                        \
    X(cur_app_width)                                                                                         \
    X(app_max_width)                                                                                         \
    X(upscale_surf)                                                                                          \
    X(view_height)                                                                                           \
    X(view_width)

// Built-in variables, variable records 75 to 97, bound by name at load.
#define GAME_BUILTIN_VARIABLES(X)                                                                            \
    X(alarm)                                                                                                 \
    X(x)                                                                                                     \
    X(y)                                                                                                     \
    X(layer)                                                                                                 \
    X(image_alpha)                                                                                           \
    X(direction)                                                                                             \
    X(speed)                                                                                                 \
    X(image_angle)                                                                                           \
    X(image_blend)                                                                                           \
    X(path_position)                                                                                         \
    X(path_speed)                                                                                            \
    X(sprite_index)                                                                                          \
    X(image_speed)                                                                                           \
    X(image_index)                                                                                           \
    X(room_width)                                                                                            \
    X(room_height)                                                                                           \
    X(image_xscale)                                                                                          \
    X(image_yscale)                                                                                          \
    X(friction)                                                                                              \
    X(image_number)                                                                                          \
    X(view_camera)                                                                                           \
    X(application_surface)                                                                                   \
    X(os_type)

// Built-in functions, function records 0 to 57, bound by name at load.
#define GAME_BUILTIN_FUNCTIONS(X)                                                                            \
    X(event_user)                                                                                            \
    X(sprite_get_width)                                                                                      \
    X(sprite_get_height)                                                                                     \
    X(ds_list_create)                                                                                        \
    X(surface_create)                                                                                        \
    X(ds_list_add)                                                                                           \
    X(surface_getpixel)                                                                                      \
    X(ds_list_shuffle)                                                                                       \
    X(instance_create_layer)                                                                                 \
    X(surface_free)                                                                                          \
    X(ds_list_find_value)                                                                                    \
    X(ds_list_delete)                                                                                        \
    X(path_get_number)                                                                                       \
    X(path_get_point_x)                                                                                      \
    X(path_get_point_y)                                                                                      \
    X(ds_list_size)                                                                                          \
    X(ds_list_destroy)                                                                                       \
    X(event_inherited)                                                                                       \
    X(effect_create_below)                                                                                   \
    X(power)                                                                                                 \
    X(point_distance)                                                                                        \
    X(path_start)                                                                                            \
    X(move_towards_point)                                                                                    \
    X(ds_list_find_index)                                                                                    \
    X(path_end)                                                                                              \
    X(audio_play_sound)                                                                                      \
    X(keyboard_check_pressed)                                                                                \
    X(clamp)                                                                                                 \
    X(draw_healthbar)                                                                                        \
    X(instance_nearest)                                                                                      \
    X(room_goto)                                                                                             \
    X(randomize)                                                                                             \
    X(room_restart)                                                                                          \
    X(audio_stop_all)                                                                                        \
    X(application_surface_draw_enable)                                                                       \
    X(floor)                                                                                                 \
    X(display_set_gui_maximise)                                                                              \
    X(window_set_size)                                                                                       \
    X(window_get_fullscreen)                                                                                 \
    X(display_get_width)                                                                                     \
    X(display_get_height)                                                                                    \
    X(camera_set_view_size)                                                                                  \
    X(camera_set_view_pos)                                                                                   \
    X(surface_resize)                                                                                        \
    X(window_center)                                                                                         \
    X(surface_exists)                                                                                        \
    X(gpu_set_colorwriteenable)                                                                              \
    X(draw_clear)                                                                                            \
    X(draw_surface_ext)                                                                                      \
    X(gpu_set_texfilter)                                                                                     \
    X(draw_surface)                                                                                          \
    X(draw_text)                                                                                             \
    X(string)                                                                                                \
    X(surface_get_width)                                                                                     \
    X(surface_get_height)                                                                                    \
    X(window_get_width)                                                                                      \
    X(window_get_height)                                                                                     \
    X(window_set_fullscreen)

// Compiled functions in code-entry order: SCRIPT(name) is vtl_Script_<name>,
// EVENT(object_Event_n) is vtl_Object_<object_Event_n>. A collision event's
// name carries the other object's identifier; the comment names that object.
#define GAME_CODE(SCRIPT, EVENT)                                                                             \
    SCRIPT(init_enums)                                                                                       \
    SCRIPT(soft_clamp)                                                                                       \
    SCRIPT(soft_max)                                                                                         \
    SCRIPT(soft_min)                                                                                         \
    SCRIPT(temp_pause)                                                                                       \
    SCRIPT(pulse)                                                                                            \
    EVENT(obj_piece_pile_Create_0)                                                                           \
    EVENT(obj_piece_pile_Alarm_0)                                                                            \
    EVENT(obj_piece_pile_Alarm_1)                                                                            \
    EVENT(obj_piece_pile_Step_0)                                                                             \
    EVENT(obj_piece_pile_Other_14)                                                                           \
    EVENT(obj_piece_pile_Other_15)                                                                           \
    EVENT(obj_piece_pile_Draw_64)                                                                            \
    EVENT(obj_piece_pile_Draw_76)                                                                            \
    EVENT(obj_piece_pile_Draw_0)                                                                             \
    EVENT(obj_piece_pile_CleanUp_0)                                                                          \
    EVENT(obj_piece_pile_PreCreate_0)                                                                        \
    EVENT(obj_transmitter_Create_0)                                                                          \
    EVENT(obj_transmitter_Alarm_0)                                                                           \
    EVENT(obj_transmitter_Step_0)                                                                            \
    EVENT(obj_transmitter_Step_2)                                                                            \
    EVENT(obj_transmitter_Collision_d87b8975_b144_401b_a04c_e2082facff13) /* with obj_piece_pile */          \
    EVENT(obj_transmitter_Collision_e655244c_e3e8_4015_b4e2_e28b26361cea) /* with obj_enemy */               \
    EVENT(obj_transmitter_Other_8)                                                                           \
    EVENT(obj_transmitter_Other_14)                                                                          \
    EVENT(obj_transmitter_Other_15)                                                                          \
    EVENT(obj_transmitter_Draw_0)                                                                            \
    EVENT(obj_transmitter_Draw_76)                                                                           \
    EVENT(obj_transmitter_PreCreate_0)                                                                       \
    EVENT(obj_player_Create_0)                                                                               \
    EVENT(obj_player_Alarm_0)                                                                                \
    EVENT(obj_player_Alarm_1)                                                                                \
    EVENT(obj_player_Alarm_2)                                                                                \
    EVENT(obj_player_Alarm_3)                                                                                \
    EVENT(obj_player_Step_0)                                                                                 \
    EVENT(obj_player_Collision_e655244c_e3e8_4015_b4e2_e28b26361cea) /* with obj_enemy */                    \
    EVENT(obj_player_Other_14)                                                                               \
    EVENT(obj_player_Other_15)                                                                               \
    EVENT(obj_player_Other_1)                                                                                \
    EVENT(obj_player_Draw_76)                                                                                \
    EVENT(obj_player_Draw_73)                                                                                \
    EVENT(obj_player_PreCreate_0)                                                                            \
    EVENT(obj_enemy_Create_0)                                                                                \
    EVENT(obj_enemy_Alarm_0)                                                                                 \
    EVENT(obj_enemy_Alarm_1)                                                                                 \
    EVENT(obj_enemy_Alarm_2)                                                                                 \
    EVENT(obj_enemy_Alarm_3)                                                                                 \
    EVENT(obj_enemy_Alarm_4)                                                                                 \
    EVENT(obj_enemy_Alarm_5)                                                                                 \
    EVENT(obj_enemy_Step_0)                                                                                  \
    EVENT(obj_enemy_Step_1)                                                                                  \
    EVENT(obj_enemy_Collision_17fff1ef_b712_4961_a9c2_7ed4af689341) /* with obj_player */                    \
    EVENT(obj_enemy_Other_14)                                                                                \
    EVENT(obj_enemy_Other_15)                                                                                \
    EVENT(obj_enemy_Other_1)                                                                                 \
    EVENT(obj_enemy_Draw_76)                                                                                 \
    EVENT(obj_enemy_PreCreate_0)                                                                             \
    EVENT(obj_piece_Create_0)                                                                                \
    EVENT(obj_piece_PreCreate_0)                                                                             \
    EVENT(obj_goal_Create_0)                                                                                 \
    EVENT(obj_goal_Alarm_0)                                                                                  \
    EVENT(obj_goal_Step_0)                                                                                   \
    EVENT(obj_goal_Draw_64)                                                                                  \
    EVENT(obj_goal_KeyPress_16)                                                                              \
    EVENT(obj_goal_CleanUp_0)                                                                                \
    EVENT(obj_goal_PreCreate_0)                                                                              \
    EVENT(obj_game_controller_Create_0)                                                                      \
    EVENT(obj_game_controller_Alarm_0)                                                                       \
    EVENT(obj_game_controller_Alarm_1)                                                                       \
    EVENT(obj_game_controller_Alarm_2)                                                                       \
    EVENT(obj_game_controller_Step_0)                                                                        \
    EVENT(obj_game_controller_Other_14)                                                                      \
    EVENT(obj_game_controller_Other_15)                                                                      \
    EVENT(obj_game_controller_Other_4)                                                                       \
    EVENT(obj_game_controller_KeyPress_27)                                                                   \
    EVENT(obj_game_controller_PreCreate_0)                                                                   \
    EVENT(obj_piece_effect_Create_0)                                                                         \
    EVENT(obj_piece_effect_Alarm_0)                                                                          \
    EVENT(obj_piece_effect_Step_0)                                                                           \
    EVENT(obj_piece_effect_Other_14)                                                                         \
    EVENT(obj_piece_effect_Other_15)                                                                         \
    EVENT(obj_piece_effect_Draw_0)                                                                           \
    EVENT(obj_piece_effect_PreCreate_0)                                                                      \
    EVENT(obj_whomp_Create_0)                                                                                \
    EVENT(obj_whomp_Alarm_0)                                                                                 \
    EVENT(obj_whomp_Step_0)                                                                                  \
    EVENT(obj_whomp_PreCreate_0)                                                                             \
    EVENT(cls_targetable_PreCreate_0)                                                                        \
    EVENT(obj_crash_Create_0)                                                                                \
    EVENT(obj_crash_Other_7)                                                                                 \
    EVENT(obj_crash_PreCreate_0)                                                                             \
    EVENT(obj_transmitter_waiting_Create_0)                                                                  \
    EVENT(obj_transmitter_waiting_Step_0)                                                                    \
    EVENT(obj_transmitter_waiting_Draw_76)                                                                   \
    EVENT(obj_transmitter_waiting_Draw_0)                                                                    \
    EVENT(obj_transmitter_waiting_PreCreate_0)                                                               \
    EVENT(obj_title_Create_0)                                                                                \
    EVENT(obj_title_KeyPress_1)                                                                              \
    EVENT(obj_title_KeyPress_27)                                                                             \
    EVENT(obj_title_PreCreate_0)                                                                             \
    EVENT(obj_how_KeyPress_1)                                                                                \
    EVENT(obj_how_PreCreate_0)                                                                               \
    EVENT(obj_scaler_Create_0)                                                                               \
    EVENT(obj_scaler_Alarm_0)                                                                                \
    EVENT(obj_scaler_Alarm_1)                                                                                \
    EVENT(obj_scaler_Other_4)                                                                                \
    EVENT(obj_scaler_Draw_76)                                                                                \
    EVENT(obj_scaler_Draw_77)                                                                                \
    EVENT(obj_scaler_Draw_64)                                                                                \
    EVENT(obj_scaler_KeyPress_70)                                                                            \
    EVENT(obj_scaler_CleanUp_0)                                                                              \
    EVENT(obj_scaler_PreCreate_0)                                                                            \
    EVENT(obj_win_Create_0)                                                                                  \
    EVENT(obj_win_Alarm_0)                                                                                   \
    EVENT(obj_win_Draw_0)                                                                                    \
    EVENT(obj_win_KeyPress_1)                                                                                \
    EVENT(obj_win_PreCreate_0)
