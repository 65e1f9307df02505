curl -sf -H 'Content-Type: application/json' \
  --data-binary '{"user_id" : 1,"coins" : 120,"score" : 33}' \
  http://127.0.0.1:8080/brennick_admin/api_v1_0/Rewards/update_reward_points

